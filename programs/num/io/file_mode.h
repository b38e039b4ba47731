// The owner, group and permission bits a result takes: those of the file it
// replaces, as far as the user may set them, or those of a new plain file.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

namespace orvidan::num {

// Gives the file `fd` the owner, group and permission bits of `replaced`, as
// far as the user may: a user who may not give the file away keeps the
// group where possible, then the user's own.
void keepOwnerAndMode(int fd, const struct stat& replaced);

// The permission bits of a new plain file: 0666 less the umask.
mode_t newFileMode();

}  // namespace orvidan::num
