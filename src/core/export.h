#pragma once

// The library exports what applications call and nothing else: every area is compiled with its
// symbols hidden (-fvisibility=hidden), and TP_EXPORT on a class or function of a public header
// makes it visible to programs linking libtagprint. Internal headers (ending in "_p.h") never
// export anything.
#define TP_EXPORT __attribute__((visibility("default")))
// A class nested in an exported one is exported with it. One that belongs to the implementation
// (a public class's Impl, defined in an internal header or a source file) says TP_HIDDEN where it
// is defined, so that its functions stay inside the library.
#define TP_HIDDEN __attribute__((visibility("hidden")))
