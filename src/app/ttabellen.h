#pragma once
// The one holder of the parts that may be missing or replaced while the program runs.

#include "reference/tortinfo.h"
#include "reference/tstichwortinfo.h"

#include <memory>

// The keyword and the place table: none until it was read, replaced when it is read again.
// Shared with the records waiting for their evaluation, which keep the tables they were
// looked up in.
struct TTabellen {
    std::shared_ptr<TStichwortInfo> StichwortInfo;
    std::shared_ptr<TOrtInfo> OrtInfo;
};
