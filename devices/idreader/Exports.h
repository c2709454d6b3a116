/* What the library exports: every function and table, with C linkage. */
#ifndef FQXRAROD_EXPORTS_H
#define FQXRAROD_EXPORTS_H

#define FQX_EXPORT __attribute__((visibility("default")))

#endif
