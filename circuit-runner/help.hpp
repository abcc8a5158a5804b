#pragma once

#include <string>
#include <string_view>

#include "circuit-runner/command_table.hpp"

// The help, usage and error texts of the command line, printed from the command table
// with their styled spans marked (see styled_text.hpp).
namespace quarnel_circuit_runner {

// `-h` asks for the summary, `--help` and the `help` subcommand for the full help; they
// differ only where possible values carry help texts of their own.
enum class HelpDepth { summary, full };

std::string program_help();
std::string subcommand_help(const SubcommandSpec& subcommand, HelpDepth depth);
std::string help_subcommand_help();

// How a rejected command line is reported: the message, the usage of the level where
// parsing stopped and a pointer to the help.
std::string usage_error(std::string_view message, std::string_view subcommand);

}  // namespace quarnel_circuit_runner
