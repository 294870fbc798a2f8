// SPDX-License-Identifier: GPL-3.0-or-later
#include "kerrordecoder.h"

#include <map>
#include <vector>

namespace {

// A range of codes whose offset from the first code carries a unit number (module, board or
// channel) in its upper bits and a kind in its lower bits. The text is
// prefix + unit + kinds[kind].
struct UnitGroup
{
    // Both ends belong to the range, so a group from 0xC100 to 0xC1FF holds 256 codes.
    std::uint32_t first;
    std::uint32_t last;
    // With a shift of 4, code 0x8012 has the offset 0x12 and therefore unit 1.
    unsigned unitShift;              // unit = (code - first) >> unitShift
    // A mask of 0 gives kind 0 for every code of the range, so one text serves them all; with a
    // shift of 0 as well, the whole offset is the number shown. Where the mask is not 0, it covers
    // exactly the bits that the shift drops, so no part of the offset is lost.
    std::uint32_t kindMask;          // kind = (code - first) & kindMask
    // Ends in a space of its own, because the pieces are joined without a separator.
    const char *prefix;
    // The kind is the index into this list, so the order carries meaning: a text inserted in the
    // middle would move every later one to the wrong code. Each text that follows a unit number
    // starts with its own space, and an empty text ends the line at the number.
    std::vector<const char *> kinds; // text per kind; kinds past the end have none
    // Text for a kind without a text of its own, followed by the whole code. Null: the code goes
    // on to the later groups and so, as no other range holds it, to the exact codes.
    const char *unknownKind;
};

// In the order in which the groups are tried; the ranges do not overlap.
const std::vector<UnitGroup> &unitGroups()
{
    // Built on the first call and kept until the program ends. The language makes concurrent first
    // calls wait for the one that builds it, and afterwards the table is only read, which is what
    // lets the decoder run on any thread without a lock.
    static const std::vector<UnitGroup> groups = {
        {0x8000, 0x87FF, 4, 0xF, "ADC ",
         {" initialization error",
          " conversion timeout",
          " conversion result inaccurate",
          " communication error"},
         nullptr},
        // The low four bits of a DAC code are not used.
        {0x9000, 0x97FF, 4, 0x0, "DAC ", {" error"}, nullptr},
        {0xA100, 0xA1FF, 4, 0xF, "CAN ",
         {" initialization error",
          " receive buffer overrun",
          " transmit buffer full",
          " status bus error receive",
          " status bus error transmit",
          " status bus heavy",
          " address conflict",
          " connection aborted"},
         nullptr},
        {0xB000, 0xB0FF, 0, 0x0, "Error generator ", {""}, nullptr},
        {0xC800, 0xC81F, 0, 0x0, "Error temperature sensor ", {""}, nullptr},
        {0xCC00, 0xCCFF, 0, 0x0, "Error fan ", {""}, nullptr},
        {0xCD00, 0xCD0F, 0, 0x0, "Error relay ", {""}, nullptr},
        {0xC100, 0xC1FF, 6, 0x3F, "Board ",
         {" internal analog supply positive 1 to high",
          " internal analog supply positive 1 to low",
          " internal analog supply negative 1 to high",
          " internal analog supply negative 1 to low",
          " internal analog supply positive 2 to high",
          " internal analog supply positive 2 to low",
          " internal analog supply negative 2 to high",
          " internal analog supply negative 2 to low",
          " internal analog supply DC link to high",
          " internal analog supply DC link to low",
          " internal supply error"},
         "Unknown internal analog supply error code "},
        {0xC200, 0xC2FF, 6, 0x3F, "Board ",
         {" internal digital supply +5.0 V to high",
          " internal digital supply +5.0 V to low",
          " internal digital supply +3.3 V to high",
          " internal digital supply +3.3 V to low",
          " internal digital supply +1.8 V to high",
          " internal digital supply +1.8 V to low",
          " internal digital supply +1.0 V to high",
          " internal digital supply +1.0 V to low"},
         "Unknown internal digital supply error code "},
        {0x0400, 0x04FF, 0, 0x0, "Debug code ", {""}, nullptr},
        {0x4000, 0x7FFF, 7, 0x7F, "Channel ",
         {" Calibration data is bad",
          " Arc number exceeded",
          " Flashover number exceeded",
          " Voltage measure error",
          " Current measure error",
          " Voltage bounds lower exceeded",
          " Current bounds lower exceeded",
          " Voltage bounds upper exceeded",
          " Current bounds upper exceeded",
          " Current trip",
          " Voltage limit exceeded",
          " Current limit exceeded",
          " Emergency off shutdown",
          " High voltage cascade is broken",
          " High voltage discharge circuit is broken",
          " High voltage discharge circuit was not checked"},
         "Unknown status error code "},
    };
    return groups;
}

// Codes that stand for one fault each.
const std::map<std::uint32_t, const char *> &exactCodes()
{
    // Keys must be unique: of two entries with the same key the map would silently keep one. The
    // unit groups are tried first, so an entry placed inside a group's range would be reached only
    // for a kind without a text, and only if that group's unknownKind is null.
    static const std::map<std::uint32_t, const char *> codes = {
        {0x0000, "No error"},
        {0x0001, "Generating error list, request again soon"},
        {0x0100, "Error module is uninitialized"},
        {0x0101, "Error list is full"},
        {0x0200, "Memory alloc failed"},
        {0x0201, "Memory free failed"},
        {0x0202, "Memory stack overflow"},
        {0xA000, "Interface CAN error"},
        {0xA001, "Interface GPIB error"},
        {0xA002, "Interface Ethernet error"},
        {0xA003, "Interface USB error"},
        {0xA004, "Interface RS-232 error"},
        {0xA005, "Interface EtherCAT error"},
        {0xA200, "EtherCAT initialization error"},
        {0xA201, "EtherCAT connection aborted"},
        {0xA800, "Internal communication error to FPGA"},
        {0xA801, "Internal communication error to Board B"},
        {0xA802, "Internal communication error to Filament 0"},
        {0xA803, "Internal communication error to Filament 1"},
        {0xA804, "Internal communication error to Frontpanel"},
        {0xA805, "Internal communication error to High Side"},
        {0xAC00, "Flash memory initialization error"},
        {0xAC01, "Flash memory read error"},
        {0xAC02, "Flash memory write error"},
        {0xAC03, "Flash memory erase error"},
        {0xAD00, "CPU oscillator failure"},
        {0xAD10, "RTC oscillator failure"},
        {0xAD11, "RTC battery warning"},
        {0xAD12, "RTC battery error"},
        {0xAD13, "RTC communication error"},
        {0xAE00, "FPGA communication error"},
        {0xAE01, "FPGA firmware version too old"},
        {0xAE02, "FPGA reset occurred"},
        {0xC000, "External supply +24 V to high"},
        {0xC001, "External supply +24 V to low"},
        {0xC002, "External supply -24 V to high"},
        {0xC003, "External supply -24 V to low"},
        {0xC004, "External supply +5 V to high"},
        {0xC005, "External supply +5 V to low"},
        {0xC006, "External supply AC line to high"},
        {0xC007, "External supply AC line to low"},
        {0xC008, "External supply battery +24 V to high"},
        {0xC009, "External supply battery +24 V to low"},
        {0xC00A, "External AUX supply +24 V to high"},
        {0xC00B, "External AUX supply +24 V to low"},
        {0xC00C, "External supply AC line low warning"},
        {0xC00D, "External supply AC line high warning"},
        {0xC300, "Internal FPGA analog supply +15 V to high"},
        {0xC301, "Internal FPGA analog supply +15 V to low"},
        {0xC302, "Internal FPGA analog supply -15 V to high"},
        {0xC303, "Internal FPGA analog supply -15 V to low"},
        {0xC304, "Internal FPGA digital supply +5 V to high"},
        {0xC305, "Internal FPGA digital supply +5 V to low"},
        {0xC306, "Internal FPGA digital supply +3.3 V to high"},
        {0xC307, "Internal FPGA digital supply +3.3 V to low"},
        {0xC308, "Internal FPGA digital supply +1.2 V to high"},
        {0xC309, "Internal FPGA digital supply +1.2 V to low"},
        {0xFFFF, "Error code maximum"},
    };
    return codes;
}

} // namespace

// Tries the unit groups, then the exact codes, and falls back to a text with the bare number, so
// no value leaves without a description.
std::string kerrordecoder_describe(KErrorCode code)
{
    const std::uint32_t value = code;

    for (const UnitGroup &group : unitGroups()) {
        if (value < group.first || value > group.last)
            continue;
        // The range check above guarantees that value is not below first, so this unsigned
        // subtraction cannot wrap around.
        const std::uint32_t offset = value - group.first;
        const std::uint32_t kind = offset & group.kindMask;
        // The comparison also guards the index, as the mask allows more kinds than there are
        // texts. Code 0x4081 has the offset 0x81 in the channel group: shifted by 7 it gives unit
        // 1, masked with 0x7F it gives kind 1, and the result is "Channel 1 Arc number exceeded".
        if (kind < group.kinds.size())
            return group.prefix + std::to_string(offset >> group.unitShift) + group.kinds[kind];
        // Code 0xC10B is kind 11 of a group with texts for 0 to 10, so it ends here as "Unknown
        // internal analog supply error code 49419". Code 0x8004 is kind 4 of the ADC group, which
        // has four texts and a null unknownKind; the loop goes on and the code ends as "Unknown
        // error code 32772".
        if (group.unknownKind)
            return group.unknownKind + std::to_string(value);
    }

    const auto &codes = exactCodes();
    // Looked up with find() because the map is const and a missing code must not add an entry.
    // Code 0 is an ordinary key here and yields "No error".
    const auto exact = codes.find(value);
    if (exact != codes.end())
        return exact->second;
    // Reached by gaps between the ranges, such as 2, and by values above 0xFFFF, which neither
    // table holds.
    return "Unknown error code " + std::to_string(value);
}
