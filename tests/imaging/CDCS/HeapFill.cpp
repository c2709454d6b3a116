/* Every heap block of this program starts filled with 0xBE, the whole block
 * and not only its first 4 KiB, so that a test can tell bytes the library
 * never wrote. */
extern "C" __attribute__((visibility("default"))) const char* __asan_default_options() {
    return "max_malloc_fill_size=2147483647:malloc_fill_byte=190";
}
