#pragma once

// Whether the command line's help and error texts are coloured on the stream with
// descriptor `fd`, by the terminal conventions, in this order: a non-empty NO_COLOR
// turns colour off; CLICOLOR_FORCE set to anything but "0" turns it on; CLICOLOR=0
// turns it off; otherwise only a terminal is coloured, and only when TERM is set and
// not "dumb", CLICOLOR is set, or CI is set. Values are compared as bytes: one that is
// not valid UTF-8 counts like any other (unlike the log's NO_COLOR rule, which takes
// such a value as unset).
namespace quarnel_circuit_runner {

bool parser_colour_wanted(int fd);

}  // namespace quarnel_circuit_runner
