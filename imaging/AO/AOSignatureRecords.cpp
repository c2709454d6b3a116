/* placeholder */
#include "AOanalysis.h"
namespace imva {
// Being const at namespace scope, it links from other files only if declared extern first.
const AOSignatureRecord kAOSignatureRecords[kAORecordCount] = {};
}
