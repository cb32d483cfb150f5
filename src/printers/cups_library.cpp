#include <dlfcn.h>

#include <type_traits>

#include "printers/cups_library_p.h"

namespace tp {

namespace {

// The library's functions by name; null when the library or any of them is missing.
const CupsLibrary* Load() {
    // Kept for the life of the process, as a library linked in would be.
    void* library = ::dlopen("libcups.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!library) return nullptr;
    static CupsLibrary cups;
    bool complete = true;
    auto take = [library, &complete](auto& function, const char* name) {
        function =
            reinterpret_cast<std::remove_reference_t<decltype(function)>>(::dlsym(library, name));
        complete = complete && function != nullptr;
    };
    take(cups.getDests2, "cupsGetDests2");
    take(cups.getDest, "cupsGetDest");
    take(cups.getNamedDest, "cupsGetNamedDest");
    take(cups.freeDests, "cupsFreeDests");
    take(cups.getOption, "cupsGetOption");
    take(cups.addOption, "cupsAddOption");
    take(cups.freeOptions, "cupsFreeOptions");
    take(cups.setServer, "cupsSetServer");
    take(cups.server, "cupsServer");
    take(cups.encryption, "cupsEncryption");
    take(cups.lastErrorString, "cupsLastErrorString");
    take(cups.ippPort, "ippPort");
    take(cups.httpConnect2, "httpConnect2");
    take(cups.httpClose, "httpClose");
    take(cups.copyDestInfo, "cupsCopyDestInfo");
    take(cups.freeDestInfo, "cupsFreeDestInfo");
    take(cups.createDestJob, "cupsCreateDestJob");
    take(cups.startDestDocument, "cupsStartDestDocument");
    take(cups.writeRequestData, "cupsWriteRequestData");
    take(cups.finishDestDocument, "cupsFinishDestDocument");
    take(cups.cancelDestJob, "cupsCancelDestJob");
    take(cups.pwgMediaForSize, "pwgMediaForSize");
    return complete ? &cups : nullptr;
}

}  // namespace

const CupsLibrary* Cups() {
    // What the library is does not change while the program runs.
    static const CupsLibrary* const cups = Load();
    return cups;
}

}  // namespace tp
