/* In these cases, which load and unload copies of the image library, the leak
 * checker of clang 14 faults at exit while it walks the threads' thread-local
 * storage. That storage is left unscanned: nothing these cases allocate is
 * held only there, so no leak goes unseen and none is invented. */
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_options() { return "use_tls=0"; }
