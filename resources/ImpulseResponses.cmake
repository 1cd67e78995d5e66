# The plate impulse responses the modules carry: the one list of them. The generator's build
# takes the file names from here, and ImpulseResponseFiles.h, written from it when the
# build is configured, gives the same table to the generator (what to synthesise) and to the
# processor (which file each plate and decay time plays).
#
# Sets CORVANE_IR_FILE_NAMES (the file names, in table order) and CORVANE_IR_TABLE_INCLUDE_DIR
# (the folder that holds ImpulseResponseFiles.h).

set(CORVANE_IR_PLATES "Black" "Drum" "EMT" "Open Large" "Stretched - Black")
set(CORVANE_IR_DECAY_TIMES 1 2 2.5 3 4 6 8)

# One row per file: name | plate | nominal mid-band T60 in seconds | frames of the data chunk |
# role | imperfection variant. The role "bank" is the file played for its plate and decay time;
# a "spare" is carried but never played (the first EMT 3-second recording, which the revised one
# replaced). The variant picks another plate of the same build in the generator's model.
set(CORVANE_IR_TABLE
  "Black 1 sec.wav|Black|1|71337|bank|0"
  "Black 2 sec.wav|Black|2|160619|bank|0"
  "Black 2.5 sec.wav|Black|2.5|193048|bank|0"
  "Black 3 sec.wav|Black|3|227184|bank|0"
  "Black 4 sec.wav|Black|4|252786|bank|0"
  "Black 6 sec.wav|Black|6|326179|bank|0"
  "Black 8 sec.wav|Black|8|412395|bank|0"
  "Drum 1 sec.wav|Drum|1|71337|bank|0"
  "Drum 2 sec.wav|Drum|2|152085|bank|0"
  "Drum 2.5 sec.wav|Drum|2.5|170860|bank|0"
  "Drum 3 sec.wav|Drum|3|199875|bank|0"
  "Drum 4 sec.wav|Drum|4|239132|bank|0"
  "Drum 6 sec.wav|Drum|6|339834|bank|0"
  "Drum 8 sec.wav|Drum|8|412395|bank|0"
  "EMT 1 sec.wav|EMT|1|67115|bank|0"
  "EMT 2 sec.wav|EMT|2|138542|bank|0"
  "EMT 2.5 sec.wav|EMT|2.5|182919|bank|0"
  "EMT 3 sec.wav|EMT|3|239244|spare|1"
  "EMT 3 sec_V3.wav|EMT|3|239256|bank|0"
  "EMT 4 sec.wav|EMT|4|287034|bank|0"
  "EMT 6 sec.wav|EMT|6|329705|bank|0"
  "EMT 8 sec.wav|EMT|8|406511|bank|0"
  "Open Large 1 sec.wav|Open Large|1|79437|bank|0"
  "Open Large 2 sec.wav|Open Large|2|184333|bank|0"
  "Open Large 2.5 sec.wav|Open Large|2.5|204595|bank|0"
  "Open Large 3 sec.wav|Open Large|3|216950|bank|0"
  "Open Large 4 sec.wav|Open Large|4|285328|bank|0"
  "Open Large 6 sec.wav|Open Large|6|348898|bank|0"
  "Open Large 8 sec.wav|Open Large|8|412507|bank|0"
  "Stretched - Black 1 sec.wav|Stretched - Black|1|72105|bank|0"
  "Stretched - Black 2 sec.wav|Stretched - Black|2|182094|bank|0"
  "Stretched - Black 2.5 sec.wav|Stretched - Black|2.5|201648|bank|0"
  "Stretched - Black 3 sec.wav|Stretched - Black|3|216313|bank|0"
  "Stretched - Black 4 sec.wav|Stretched - Black|4|279863|bank|0"
  "Stretched - Black 6 sec.wav|Stretched - Black|6|344635|bank|0"
  "Stretched - Black 8 sec.wav|Stretched - Black|8|406962|bank|0")

# A C++ double literal for a number as the table writes it.
function(corvane_ir_double_literal number out_var)
  if(number MATCHES "\\.")
    set(${out_var} "${number}" PARENT_SCOPE)
  else()
    set(${out_var} "${number}.0" PARENT_SCOPE)
  endif()
endfunction()

function(corvane_write_ir_table header)
  set(names "")
  set(rows "")
  set(bank_slots "")
  foreach(row IN LISTS CORVANE_IR_TABLE)
    string(REPLACE "|" ";" fields "${row}")
    list(LENGTH fields field_count)
    if(NOT field_count EQUAL 6)
      message(FATAL_ERROR "Impulse-response table: \"${row}\" does not have six fields")
    endif()
    list(GET fields 0 name)
    list(GET fields 1 plate)
    list(GET fields 2 decay)
    list(GET fields 3 frames)
    list(GET fields 4 role)
    list(GET fields 5 variant)
    list(FIND CORVANE_IR_PLATES "${plate}" plate_index)
    list(FIND CORVANE_IR_DECAY_TIMES "${decay}" decay_index)
    if(plate_index EQUAL -1 OR decay_index EQUAL -1)
      message(FATAL_ERROR "Impulse-response table: \"${name}\" names no known plate and decay time")
    endif()
    if(name IN_LIST names)
      message(FATAL_ERROR "Impulse-response table: \"${name}\" is listed twice")
    endif()
    if(role STREQUAL "bank")
      set(slot "${plate_index}/${decay_index}")
      if(slot IN_LIST bank_slots)
        message(FATAL_ERROR "Impulse-response table: a second bank file for ${plate} at ${decay} s (\"${name}\")")
      endif()
      list(APPEND bank_slots "${slot}")
      set(in_bank true)
    elseif(role STREQUAL "spare")
      set(in_bank false)
    else()
      message(FATAL_ERROR "Impulse-response table: \"${name}\" has the role \"${role}\", not bank or spare")
    endif()
    list(APPEND names "${name}")
    string(APPEND rows "    {\"${name}\", ${plate_index}, ${decay_index}, ${frames}, ${in_bank}, ${variant}u},\n")
  endforeach()

  list(LENGTH CORVANE_IR_PLATES plate_count)
  list(LENGTH CORVANE_IR_DECAY_TIMES decay_count)
  list(LENGTH bank_slots filled)
  math(EXPR slots "${plate_count} * ${decay_count}")
  if(NOT filled EQUAL slots)
    message(FATAL_ERROR "Impulse-response table: ${filled} bank files for ${slots} plates and decay times")
  endif()

  list(TRANSFORM CORVANE_IR_PLATES PREPEND "\"" OUTPUT_VARIABLE plate_literals)
  list(TRANSFORM plate_literals APPEND "\"")
  string(JOIN ", " plate_literals ${plate_literals})
  set(decay_literals "")
  foreach(decay IN LISTS CORVANE_IR_DECAY_TIMES)
    corvane_ir_double_literal("${decay}" literal)
    list(APPEND decay_literals "${literal}")
  endforeach()
  string(JOIN ", " decay_literals ${decay_literals})

  file(CONFIGURE OUTPUT "${header}" @ONLY CONTENT [=[
// Generated from resources/ImpulseResponses.cmake when the build is configured. Do not edit.
#pragma once

// The plate impulse responses the modules carry, as the generator writes them and the processor
// plays them.
namespace ImpulseResponseFiles
{
inline constexpr int plateCount = @plate_count@;
inline constexpr const char* plateNames[plateCount]{@plate_literals@};

inline constexpr int decayTimeCount = @decay_count@;
inline constexpr double decaySeconds[decayTimeCount]{@decay_literals@};

struct File
{
    const char* name;   // in the generator's output folder and in the resource catalogue
    int plate;          // index into plateNames
    int decayTime;      // index into decaySeconds: the mid-band T60 the name promises
    int frames;         // exact length of the data chunk
    bool inBank;        // false for a file carried but never played
    unsigned variant;   // the generator's imperfection variant: 0 for the bank files
};

inline constexpr File files[]{
@rows@};
} // namespace ImpulseResponseFiles
]=])
  set(CORVANE_IR_FILE_NAMES ${names} PARENT_SCOPE)
endfunction()

set(CORVANE_IR_TABLE_INCLUDE_DIR "${CMAKE_BINARY_DIR}/resources/ir-table")
corvane_write_ir_table("${CORVANE_IR_TABLE_INCLUDE_DIR}/ImpulseResponseFiles.h")
