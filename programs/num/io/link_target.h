// Where a result named by the user goes: the file at the end of the name's
// chain of symbolic links, so that writing a result through a link changes
// the file it names instead of replacing the link. The caller owns the name.
#pragma once

#include "heap_array.h"

namespace orvidan::num {

// Follows `path` while it names a symbolic link (a relative link is taken
// from the link's folder) and puts the first name that is not a link, or does
// not exist, into `resolved`, terminated. Only the last part of each name is
// followed; links among the folders are left to the system. Returns false,
// with ELOOP, ENAMETOOLONG or ENOMEM in errorNumber, when it cannot.
bool resolveLinks(const char* path, HeapArray<char>& resolved, int& errorNumber);

}  // namespace orvidan::num
