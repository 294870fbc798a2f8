// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef KERRORDECODER_H
#define KERRORDECODER_H

#include <cstdint>
#include <string>

// An error code as the instrument reports it in its answer to ":SYS:ERR?". Only the numeric value
// matters; the instrument sends 0 to 65535, but any 32-bit value may be passed.
enum KErrorCode : std::uint32_t {};

// Returns one line of plain ASCII English that describes the code, for example
// "Channel 0 Arc number exceeded". Every value yields a text: a code without a text of its own
// yields "Unknown error code " (or the group's own "Unknown ... error code ") followed by the whole
// code in decimal. Keeps no state; may be called from any thread.
std::string kerrordecoder_describe(KErrorCode code);

#endif // KERRORDECODER_H
