#pragma once
// Internal to the toolkit: not part of its API.

#include "kit/resources_p.h"

namespace tp {

// Makes a resource library current for as long as the scope lasts, then the library that was
// current before. A window that reads texts, bitmaps or dialogs from its own library uses one
// around each such use.
class ResourceScope {
  public:
    explicit ResourceScope(int handle) : previous_(GetResources()) { SetResources(handle); }
    ~ResourceScope() { SetResources(previous_); }
    ResourceScope(const ResourceScope&) = delete;
    ResourceScope& operator=(const ResourceScope&) = delete;

  private:
    int previous_;
};

}  // namespace tp
