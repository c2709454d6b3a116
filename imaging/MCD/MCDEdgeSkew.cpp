/* Fourth stage of the edge partition: the skew decision. Each fitted edge
 * gives an angle folded into [-pi/4, pi/4]; edges that agree, right-angled
 * corners and the quality of the fits decide which edges the angle rests
 * on. When the fits cannot be trusted the document is taken as upright and
 * its box is built from the contact points. */
#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "MCDEdgePartition.h"

namespace imva {

namespace {

constexpr const char* kSrc = "MCDDetectEdgePartition.c";
constexpr double kPi = 3.14159265358979323846;
// In radians, about 0.4 degrees.
constexpr double kAgree = 0.007;

// The constructor derives the folded angles, the corner tests and the sorted errors from the
// fitted slopes; Run then picks one Set method by the number of right-angled corners. The outcome
// is written into the shared state, so slope and error must be filled before construction.
class Decision {
public:
    explicit Decision(MCDEdgeState& s) : s_(s) {
        for (int k = 0; k < 4; ++k) {
            // Folding lets horizontal and vertical edges of one document give the same angle. The
            // vertical marker 1000 gives atan(-1000) = -1.569796, and adding pi/2 leaves
            // 0.0009999997, just under the 0.001 limit below, so it becomes exactly 0. Later tests
            // compare with 0 exactly and depend on this.
            double t = std::atan(-s.slope[k]);
            if (t > kPi / 4)
                t -= kPi / 2;
            else if (t < -kPi / 4)
                t += kPi / 2;
            if (std::fabs(t) < 0.001) t = 0;
            theta_[k] = t;
        }
        for (int k = 0; k < 4; ++k) {
            const double a = s.slope[k], b = s.slope[(k + 1) % 4];
            // Perpendicular lines have slopes whose product is -1, but the marker 1000 breaks
            // that: 1000 and 0.003 give 3. A vertical edge beside a nearly flat one is therefore
            // set to -1 directly.
            const bool vertical = (a == 1000 && std::fabs(b) < 0.006) || (b == 1000 && std::fabs(a) < 0.006);
            multi_[k] = vertical ? -1 : a * b;
            // Entry k is the corner between edges k and k + 1, so entry 3 joins edges 3 and 0.
            right_[k] = multi_[k] > -1.21 && multi_[k] < -0.79;
        }
        MCDLOG(3, "\n  [%s:%d]  \n  multi[0]: %f\n  multi[1]: %f\n  multi[2]: %f\n  multi[3]: %f\n", kSrc, __LINE__,
               multi_[0], multi_[1], multi_[2], multi_[3]);
        MCDLOG(3, "\n  [%s:%d]  \n  theta[0]: %f\n  theta[1]: %f\n  theta[2]: %f\n  theta[3]: %f\n", kSrc, __LINE__,
               theta_[0], theta_[1], theta_[2], theta_[3]);
        MCDLOG(3, "\n  [%s:%d]  \n  slope[0]: %f\n  slope[1]: %f\n  slope[2]: %f\n  slope[3]: %f\n", kSrc, __LINE__,
               s.slope[0], s.slope[1], s.slope[2], s.slope[3]);
        MCDLOG(3, "\n  [%s:%d]  \n  error[0]: %f\n  error[1]: %f\n  error[2]: %f\n  error[3]: %f\n", kSrc, __LINE__,
               s.error[0], s.error[1], s.error[2], s.error[3]);
        // A copy, so s.error keeps its edge order. SetB and SingleEdge find the edge again by
        // comparing values, which works because they do so before Take raises any error to 0.5.
        std::copy(s.error, s.error + 4, sorted_);
        std::sort(sorted_, sorted_ + 4);
    }

    void Run() {
        // This start value stands only when SingleEdge finds all four errors to be 0; the other
        // paths set the angle themselves.
        s_.angle = theta_[0];
        s_.AngleMaybeWrong = 0;
        const double* e = s_.error;
        if (e[0] > 45 && e[1] > 45 && e[2] > 45 && e[3] > 45) return Upright();
        // With three or more zero angles settled here, TwoUpright meets at most two, so at most
        // one of its cases can match.
        if (int(theta_[0] == 0) + (theta_[1] == 0) + (theta_[2] == 0) + (theta_[3] == 0) >= 3) return Upright();
        if (TwoUpright()) return;
        int rights = 0;
        for (bool r : right_) rights += r;
        if (rights >= 3) return SetA();
        if (rights == 2) {
            // Two neighbouring right corners share an edge and tie three edges together. Opposite
            // corners (0 and 2, or 1 and 3) match no k and go on to SetC.
            for (int k = 0; k < 4; ++k)
                if (right_[k] && right_[(k + 1) % 4]) return SetB(k);
            if (SetC()) return;
            return SetN();
        }
        if (rights == 1) {
            for (int k = 0; k < 4; ++k)
                if (right_[k] && SetD(k)) return;
        }
        SetN();
    }

private:
    // Every pair is compared, not just neighbours: 0, 0.005 and 0.010 fail because the ends differ
    // by 0.010.
    bool Agree(std::initializer_list<int> g) const {
        for (int i : g)
            for (int j : g)
                if (std::fabs(theta_[i] - theta_[j]) >= kAgree) return false;
        return true;
    }
    // An angle of exactly 0 has neither sign, so a group with an upright edge fails.
    bool SameSign(std::initializer_list<int> g) const {
        return std::all_of(g.begin(), g.end(), [&](int k) { return theta_[k] > 0; }) ||
               std::all_of(g.begin(), g.end(), [&](int k) { return theta_[k] < 0; });
    }
    bool ErrorsBelow(std::initializer_list<int> g, double limit) const {
        return std::all_of(g.begin(), g.end(), [&](int k) { return s_.error[k] < limit; });
    }
    bool Identical(int i, int j) const { return theta_[i] == theta_[j] && s_.error[i] == s_.error[j]; }

    /* The angle becomes the group's mean weighted by the inverse errors,
     * errors of 0.5 or less counting as 0.5; the members are marked. */
    void Take(std::initializer_list<int> g) {
        // A single edge gives its angle as it is and leaves the errors untouched.
        if (g.size() == 1) {
            s_.angle = theta_[*g.begin()];
        } else {
            // All four stored errors are raised, not only the group's, which also keeps the
            // divisions below away from 0.
            for (double& e : s_.error)
                if (e <= 0.5) e = 0.5;
            double num = 0, den = 0;
            // Angles 0.010 with error 1 and 0.014 with error 3 give 0.014667 / 1.3333 = 0.011,
            // closer to the better fit.
            for (int k : g) num += theta_[k] / s_.error[k], den += 1 / s_.error[k];
            s_.angle = num / den;
        }
        for (int k : g) s_.flag_theta_is_right[k] = 1;
    }
    // On equal errors edge i wins.
    void TakeSmallerError(int i, int j) { Take({s_.error[j] < s_.error[i] ? j : i}); }

    /* Two edges exactly upright: the other two decide. */
    bool TwoUpright() {
        struct Case {
            int z0, z1, i, j;
            bool magnitude;
        };
        // The first four cases have neighbouring upright edges and also ask both other angles to
        // exceed 0.005; the last two have opposite upright edges and skip that test.
        static const Case kCases[] = {{0, 1, 2, 3, true},  {1, 2, 0, 3, true},  {2, 3, 0, 1, true},
                                      {0, 3, 1, 2, true},  {1, 3, 0, 2, false}, {0, 2, 1, 3, false}};
        for (const Case& c : kCases) {
            if (theta_[c.z0] != 0 || theta_[c.z1] != 0) continue;
            if (!(s_.error[c.i] < 45 && s_.error[c.j] < 45)) continue;
            if (c.magnitude && !(std::fabs(theta_[c.i]) > 0.005 && std::fabs(theta_[c.j]) > 0.005)) continue;
            if (!(theta_[c.i] * theta_[c.j] > 0)) continue;
            if (Agree({c.i, c.j}))
                Take({c.i, c.j});
            else if (s_.error[c.i] >= 16 && s_.error[c.j] >= 16)
                Upright();
            else
                TakeSmallerError(c.i, c.j);
            return true;
        }
        // No case applied and nothing was changed, so Run continues with the corner count.
        return false;
    }

    /* Of the opposite pairs (1, 3) and (0, 2), the one whose angles differ less. */
    void TakeCloserOpposite() {
        if (std::fabs(theta_[0] - theta_[2]) < std::fabs(theta_[1] - theta_[3]))
            Take({0, 2});
        else
            Take({1, 3});
    }

    void SetA() {
        const auto qualifies = [&](std::initializer_list<int> g) { return Agree(g) && ErrorsBelow(g, 45); };
        // Larger groups are tried first, so the mean rests on as many agreeing edges as possible.
        if (qualifies({0, 1, 2, 3})) return Take({0, 1, 2, 3});
        for (auto g : {std::initializer_list<int>{0, 1, 2}, {1, 2, 3}, {2, 3, 0}, {3, 0, 1}})
            if (qualifies(g)) return Take(g);
        if (qualifies({0, 1})) return Take({0, 1});
        if (qualifies({1, 2})) return Take({1, 2});
        // Edge 0 may have an error up to 50 here, where the other groups stop at 45; for example
        // 47 still passes if both opposite pairs agree.
        if (right_[0] && right_[1] && right_[2] && Agree({1, 3}) && Agree({0, 2}) && s_.error[0] < 50 &&
            ErrorsBelow({1, 2, 3}, 45))
            return TakeCloserOpposite();
        if (qualifies({2, 3})) return Take({2, 3});
        if (qualifies({3, 0})) return Take({3, 0});
        const bool q13 = qualifies({1, 3}), q02 = qualifies({0, 2});
        if (q13 && q02) return TakeCloserOpposite();
        if (q13) return Take({1, 3});
        if (q02) return Take({0, 2});
        SingleEdge(8);
    }

    void SetB(int k) {
        // Edges a, b and c are joined by the two right corners; d is the remaining edge and never
        // gives the angle here.
        const int a = k, b = (k + 1) % 4, c = (k + 2) % 4, d = (k + 3) % 4;
        const double* e = s_.error;
        const auto differ = [&](int i, int j) { return std::fabs(theta_[i] - theta_[j]) > kAgree; };
        if (Agree({a, b}) && differ(b, c) && e[a] < 50 && e[b] < 50) return Take({a, b});
        if (differ(a, b)) {
            if (Agree({b, c}) && e[b] < 50 && e[c] < 50) return Take({b, c});
            if (Agree({a, c}) && e[a] < 50 && e[c] < 50) return Take({a, c});
        }
        // When no pair was taken above, one non-zero angle with an error below 8 is enough to rest
        // on a single edge instead of a mean.
        bool fine = false;
        for (int i : {a, b, c}) fine = fine || (theta_[i] != 0 && e[i] < 8);
        if (fine) {
            // Ascending order, so the smallest usable error is met first; zero errors and the
            // value of edge d are passed over.
            for (double v : sorted_) {
                if (v == 0 || v == e[d]) continue;
                for (int i = 0; i < 4; ++i)
                    if (i != d && e[i] == v) return Take({i});
                break;
            }
            /* No edge to rest on: angle 0 with the fitted lines kept. */
            s_.angle = 0;
            return;
        }
        // No fit is good enough to stand alone, so the three are averaged even if they disagree,
        // the errors setting the weights.
        Take({a, b, c});
    }

    bool SetC() {
        for (auto g : {std::initializer_list<int>{0, 1}, {2, 3}, {1, 2}, {3, 0}, {1, 3}, {0, 2}}) {
            const int i = *g.begin(), j = *(g.begin() + 1);
            // One good fit is enough, since the weighted mean leans toward it; the first matching
            // pair in the list wins.
            if (Agree(g) && SameSign(g) && (s_.error[i] < 16 || s_.error[j] < 16)) {
                Take(g);
                return true;
            }
        }
        return false;
    }

    bool SetD(int k) {
        const int k1 = (k + 1) % 4;
        // Edges k and k + 1 form the only right corner. If neither has an error below 16, false
        // sends Run on to SetN.
        if (!(s_.error[k] < 16 || s_.error[k1] < 16)) return false;
        if (Agree({k, k1}))
            Take({k, k1});
        else
            TakeSmallerError(k, k1);
        return true;
    }

    void SetN() {
        if (Agree({0, 1, 2, 3}) && SameSign({0, 1, 2, 3}) && ErrorsBelow({0, 1, 2, 3}, 16)) return Take({0, 1, 2, 3});
        // The triple 0, 1, 2 is accepted with errors up to 50, while the other groups here need
        // less than 16.
        if (Agree({0, 1, 2}) && SameSign({0, 1, 2}) && ErrorsBelow({0, 1, 2}, 50)) return Take({0, 1, 2});
        for (auto g : {std::initializer_list<int>{1, 2, 3}, {2, 3, 0}, {3, 0, 1}})
            if (Agree(g) && SameSign(g) && ErrorsBelow(g, 16)) return Take(g);
        for (auto g : {std::initializer_list<int>{0, 1}, {1, 2}, {2, 3}, {3, 0}, {0, 2}, {1, 3}}) {
            const int i = *g.begin(), j = *(g.begin() + 1);
            // A pair with exactly equal angle and error is passed over.
            if (Agree(g) && SameSign(g) && ErrorsBelow(g, 16) && !Identical(i, j)) return Take(g);
        }
        SingleEdge(20);
    }

    /* One edge alone, the best fitted; the angle may then be wrong. */
    void SingleEdge(double limit) {
        // The limit also selects the behaviour: SetN passes 20, which enables the check for
        // upright edges below, and SetA passes 8.
        bool any = false;
        for (int k = 0; k < 4; ++k) any = any || (theta_[k] != 0 && s_.error[k] < limit);
        if (!any) return Upright();
        if (limit == 20) {
            int zeros = 0, last = -1;
            for (int k = 0; k < 4; ++k)
                if (theta_[k] == 0) ++zeros, last = k;
            bool skewFromTwo = false;
            if (zeros == 2) {
                double other[2];
                int n = 0;
                for (int k = 0; k < 4; ++k)
                    if (theta_[k] != 0) other[n++] = theta_[k];
                // Two upright edges outweigh two others that differ by more than 0.0087, about
                // half a degree: angles 0.02 and 0.03 lead to angle 0. Unlike Upright, this keeps
                // the fitted lines and marks the angle as doubtful.
                skewFromTwo = std::fabs(other[0] - other[1]) > 0.0087;
            }
            if (zeros >= 3 || skewFromTwo) {
                s_.angle = 0;
                s_.flag_theta_is_right[last] = 1;
                s_.AngleMaybeWrong = 1;
                return;
            }
        }
        for (double v : sorted_) {
            if (v == 0) continue;
            for (int k = 0; k < 4; ++k)
                if (s_.error[k] == v) {
                    Take({k});
                    s_.AngleMaybeWrong = 1;
                    return;
                }
        }
    }

    /* The fits are dropped: an upright box through the contact points. */
    void Upright() {
        // The record's angle is written here directly, besides s_.angle below.
        s_.c.theta[s_.serial] = 0;
        // Even edges become flat and odd ones vertical, so intercepts 0 and 2 hold y positions and
        // 1 and 3 hold x positions. Each is chosen from the edge's own two contact points and the
        // first point of the next edge.
        s_.slope[0] = s_.slope[2] = 0;
        s_.slope[1] = s_.slope[3] = 1000;
        s_.intercept[0] = MCDMinMax3(s_.pt_y[0], s_.pt2_y[0], s_.pt_y[1], 0, 0);
        s_.intercept[1] = MCDMinMax3(s_.pt_x[1], s_.pt2_x[1], s_.pt_x[2], 0, 1);
        s_.intercept[2] = MCDMinMax3(s_.pt_y[2], s_.pt2_y[2], s_.pt_y[3], 0, 1);
        s_.intercept[3] = MCDMinMax3(s_.pt_x[3], s_.pt2_x[3], s_.pt_x[0], 0, 0);
        s_.angle = 0;
        s_.AngleMaybeWrong = 0;
        // Set on this path only, so it tells the upright box apart from an angle that merely came
        // out as 0.
        s_.uprightBox = true;
    }

    MCDEdgeState& s_;
    double theta_[4] = {}, multi_[4] = {}, sorted_[4] = {};
    bool right_[4] = {};
};

}  // namespace

void MCDEdgeSkewDecision(MCDEdgeState& s) { Decision(s).Run(); }

}  // namespace imva
