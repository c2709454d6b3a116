/* One parallel region, so that the OpenMP runtime starts (and prints its
 * settings when OMP_DISPLAY_ENV asks it to). */
#include <omp.h>

int main() {
    int threads = 0;
#pragma omp parallel reduction(+ : threads)
    threads += 1;
    return threads > 0 ? 0 : 1;
}
