/*
 * Returns a pointer into the hash, which a later Count may invalidate.
 */
#include "engine/counted_files.h"

const CountedFiles::Counted* CountedFiles::Find(const QString& path) const {
    const auto it = counted_.constFind(path);
    return it == counted_.constEnd() ? nullptr : &*it;
}
