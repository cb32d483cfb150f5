#pragma once
// Internal to the toolkit: not part of its API.

#include <hb.h>

#include <memory>

namespace tp::pdf {

// HarfBuzz's objects held as unique_ptr, released by their own destroy function.
template <auto Destroy>
struct HbDeleter {
    template <typename T>
    void operator()(T* p) const {
        Destroy(p);
    }
};
using Blob = std::unique_ptr<hb_blob_t, HbDeleter<hb_blob_destroy>>;
using HbFace = std::unique_ptr<hb_face_t, HbDeleter<hb_face_destroy>>;
using HbFont = std::unique_ptr<hb_font_t, HbDeleter<hb_font_destroy>>;
using HbBuffer = std::unique_ptr<hb_buffer_t, HbDeleter<hb_buffer_destroy>>;

}  // namespace tp::pdf
