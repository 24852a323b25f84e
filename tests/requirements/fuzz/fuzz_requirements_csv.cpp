// Feeds arbitrary bytes to the CSV requirements reader and checks what it promises about every
// record it returns.
#include "ReaderPromises.h"
#include "requirements/RequirementsCsv.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Quoted fields may hold anything else, line breaks included.
    return ReaderPromises::check<RequirementsCsvReader>(
        data, size, [](const RequirementsSource::Record&) { return true; });
}
