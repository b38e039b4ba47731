/*
 * Collects the commands' specs into an array of their addresses, constant at compile time, so the
 * span handed out does not depend on when other files' objects are initialised.
 */
#include "command_table.h"

namespace orvidan::num {

// Each defined in its command's file.
extern const CommandSpec kImportCommand;
extern const CommandSpec kExportCommand;
extern const CommandSpec kInfoCommand;
extern const CommandSpec kPlotCommand;
extern const CommandSpec kTraceCommand;

namespace {

constexpr const CommandSpec* kCommands[] = {
    &kImportCommand, &kExportCommand, &kInfoCommand, &kPlotCommand, &kTraceCommand,
};

}  // namespace

std::span<const CommandSpec* const> commandTable() { return kCommands; }

}  // namespace orvidan::num
