// The check that a command does not write over one of its own inputs: a
// result whose name leads, links followed, to the same regular file as an
// input's would be replaced while, or before, it is read.
#pragma once

#include <initializer_list>

namespace orvidan::num {

// False after reporting when one of `outputs` is the same regular file
// (device and inode) as one of `inputs`; "-" stands for standard output among
// the outputs and for standard input among the inputs, and null names are
// skipped. Names that do not exist yet, or are no regular files, pass.
bool outputsAreNoInputs(std::initializer_list<const char*> outputs,
                        std::initializer_list<const char*> inputs);

}  // namespace orvidan::num
