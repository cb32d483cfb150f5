#pragma once
// Internal to the toolkit: not part of its API.

#include <cups/cups.h>
#include <cups/pwg.h>

// The spooler's library, opened the first time the spooler is asked for something. A program
// that prints on a virtual printer or the built-in one never loads it, nor what it brings with
// it (19 libraries: TLS, Kerberos, service discovery ...), a tenth of a one-page job's start.
namespace tp {

struct CupsLibrary {
    decltype(&::cupsGetDests2) getDests2;
    decltype(&::cupsGetDest) getDest;
    decltype(&::cupsGetNamedDest) getNamedDest;
    decltype(&::cupsFreeDests) freeDests;
    decltype(&::cupsGetOption) getOption;
    decltype(&::cupsAddOption) addOption;
    decltype(&::cupsFreeOptions) freeOptions;
    decltype(&::cupsSetServer) setServer;
    decltype(&::cupsServer) server;
    decltype(&::cupsEncryption) encryption;
    decltype(&::cupsLastErrorString) lastErrorString;
    decltype(&::ippPort) ippPort;
    decltype(&::httpConnect2) httpConnect2;
    decltype(&::httpClose) httpClose;
    decltype(&::cupsCopyDestInfo) copyDestInfo;
    decltype(&::cupsFreeDestInfo) freeDestInfo;
    decltype(&::cupsCreateDestJob) createDestJob;
    decltype(&::cupsStartDestDocument) startDestDocument;
    decltype(&::cupsWriteRequestData) writeRequestData;
    decltype(&::cupsFinishDestDocument) finishDestDocument;
    decltype(&::cupsCancelDestJob) cancelDestJob;
    decltype(&::pwgMediaForSize) pwgMediaForSize;
};

// The library, loaded on first use and kept; null when it cannot be loaded, which is a machine
// without a spooler: it has no queues.
const CupsLibrary* Cups();

}  // namespace tp
