/* The thread teams a program starts: a team is a parallel region run by more
 * than one thread. The program that links this counts every team its code
 * and the libraries linked into it start, on any thread. */
#ifndef VEXO_TEST_TEAMCOUNT_H
#define VEXO_TEST_TEAMCOUNT_H

namespace vexo_test {

/* The teams started since the program began. */
long TeamsStarted();

/* The teams started while a TeamCount lives. */
class TeamCount {
public:
    TeamCount() : start_(TeamsStarted()) {}
    long Teams() const { return TeamsStarted() - start_; }

private:
    long start_;
};

}  // namespace vexo_test

#endif
