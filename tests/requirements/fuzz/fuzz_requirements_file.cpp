// Feeds arbitrary bytes to the requirements file reader and checks what it promises about
// every record it returns.
#include "ReaderPromises.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // One line a record: a field never holds the TAB or the line break that ends it.
    return ReaderPromises::check<RequirementsFileReader>(
        data, size, [](const RequirementsSource::Record& r) {
            return !r.name.contains('\t') && !r.description.contains('\n');
        });
}
