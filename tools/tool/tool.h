// Shared pieces of brimlight-tool's commands.
#pragma once

#include "project/project.h"

#include <cstdint>
#include <string>
#include <vector>

// Exit codes of every command.
constexpr int exitOk = 0;
constexpr int exitBadInput = 1;
constexpr int exitUsage = 2;

struct CommandArgs {
    std::vector<std::string> positional;
    // --name value pairs and bare --flags (value empty).
    std::vector<std::pair<std::string, std::string>> options;

    bool has(const std::string& name) const;
    // The value of --name, or fallback.
    std::string get(const std::string& name, const std::string& fallback = "") const;
};

// Splits argv into positional arguments and options: flags listed in
// valueless take no value, options in valued take the next argument. False
// with a message for an unknown or repeated option or a missing value.
bool parseArgs(int argc, char** argv, const std::vector<std::string>& valueless,
               const std::vector<std::string>& valued, CommandArgs& out, std::string* error);

// The one rule for numbers in options: the whole text is a finite decimal
// number ("2", "0.5", "1e2"). The float form also refuses what a float
// cannot hold.
bool parseNumber(const std::string& text, double& out);
bool parseNumber(const std::string& text, float& out);
// --name's value into out when it is given; false when it is given and is
// not a number (out is then left alone).
bool optionNumber(const CommandArgs& args, const std::string& name, double& out);
// --msaa into samples when it is given: 0 (off), 2, 4, 8 or 16 samples per
// pixel, as a whole number; false for anything else.
bool optionSamples(const CommandArgs& args, int& samples, const char* name = "msaa");
constexpr const char* samplesRule = "--msaa wants 0, 2, 4, 8 or 16 samples per pixel";
constexpr const char* anisoRule = "--aniso wants 0, 2, 4, 8 or 16 samples";

// IMAGE: a file, or @main / @loading for the embedded images.
bool loadImageBytes(const std::string& image, std::vector<uint8_t>& bytes, std::string* error);

// Offscreen context of the given size with the player's start-up state
// (initial GL state, workspace, subdivision weights, shared GL resources).
// samples above 1: a multisampled frame with that many samples.
bool startOffscreenEngine(int width, int height, std::string* error, int samples = 0);

// Loads bytes into lists with the checking stream; false with the first
// problem when the image is damaged.
bool loadCheckedProject(const std::vector<uint8_t>& bytes, ProjectLists& lists,
                        StreamDiagnostics& diag);

// Prints "brimlight-tool: message" on stderr and returns code.
int report(int code, const std::string& message);
// Reports error (when there is one) and the command's usage; returns exitUsage.
int reportUsage(const std::string& error, const char* usage);
// Reads IMAGE the way every inspecting command does: its bytes, then the
// checked load on an 800 x 600 offscreen context. Returns exitOk, or
// exitBadInput after reporting the problem.
int openProjectImage(const std::string& image, ProjectLists& lists, StreamDiagnostics& diag);

// What play --help tells beyond its usage line: --watch and the keys.
extern const char* const playDetails;

int commandEvents(int argc, char** argv);
int commandValidate(int argc, char** argv);
int commandExport(int argc, char** argv);
int commandMeshes(int argc, char** argv);
int commandTextures(int argc, char** argv);
int commandRender(int argc, char** argv);
int commandWorld(int argc, char** argv);
int commandPlay(int argc, char** argv);
int commandParticles(int argc, char** argv);
