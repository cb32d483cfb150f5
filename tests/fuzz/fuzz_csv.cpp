// CSV files: whatever the bytes, a file is read as a table of records or refused with an error
// that names it; every field of every record can be read, in the file's order and sorted.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>

#include "errors/error_record.h"
#include "fuzz_check.h"
#include "sources/source_csv.h"

namespace {

void ReadAll(tp::CsvSource& source) {
    const int fields = source.FieldCount();
    long records = 0;
    for (source.GoTop(); !source.Eof(); source.Skip()) {
        for (int i = 1; i <= fields; ++i) source.Field(i);
        ++records;
    }
    FUZZ_CHECK(records == source.RecCount());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tp;
    static fuzz::MemoryFile file;
    static const char* const kEncodings[] = {"", "CP1252", "UTF-8", "CP437", "UTF-16LE"};
    static const char kDelimiters[] = {',', ';', '\t', '|', '"', '\n'};
    FuzzedDataProvider in(data, size);
    CsvFormat format;
    format.encoding = in.PickValueInArray(kEncodings);
    if (in.ConsumeBool()) format.delimiter = in.PickValueInArray(kDelimiters);
    const bool sort = in.ConsumeBool();
    const std::string& path = file.Holding(in.ConsumeRemainingBytesAsString());
    try {
        CsvSource source(path, "F", format);
        ReadAll(source);
        if (sort && source.FieldCount() > 0) {
            source.SortBy({source.FieldName(source.FieldCount()), source.FieldName(1)});
            ReadAll(source);
        }
    } catch (const ErrorRecord& refused) {
        FUZZ_CHECK(std::string(refused.what()).find(path) != std::string::npos);
    }
    return 0;
}
