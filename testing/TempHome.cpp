/*
 * Gives a test its own HOME folder and a private ALSA setup, and puts the environment back
 * afterwards. The constructor claims the single slot, makes the folders, writes the top-level ALSA
 * file and only then changes the environment. Each route call turns its settings into
 * configuration text and passes it to WriteAsoundrc, which replaces .asoundrc, records the route
 * and drops ALSA's cache. The file routes also store their settings, from which AlsaWavPath and
 * ReadAlsaWav later work out the file name and sample format.
 */
#include "testing/TempHome.h"

#include <alsa/asoundlib.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <vector>

namespace veltrix::testing {

namespace {

std::atomic<bool> g_homeAlive{false};

// Copies the value at once, because a later setenv may invalidate getenv's pointer. An unset
// variable gives nullopt and a set but empty one gives an empty string, so a restore can tell them
// apart.
std::optional<std::string> GetEnv(const std::string& name) {
    const char* v = std::getenv(name.c_str());
    return v ? std::optional<std::string>(v) : std::nullopt;
}

void SetEnv(const std::string& name, const std::optional<std::string>& value) {
    const int rc = value ? ::setenv(name.c_str(), value->c_str(), 1) : ::unsetenv(name.c_str());
    if (rc != 0) {
        throw std::runtime_error("cannot change environment variable " + name);
    }
}

// ALSA configuration strings are quoted; a path with a quote or backslash would need escaping,
// and mkdtemp never makes one.
std::string Quoted(const std::filesystem::path& p) {
    const std::string s = p.string();
    if (s.find_first_of("\"\\\n") != std::string::npos) {
        throw std::runtime_error("path not usable in an ALSA configuration: " + s);
    }
    return "\"" + s + "\"";
}

}  // namespace

// previous_ is read through name_, since the parameter has been moved from by then; name_ must
// therefore stay declared before previous_.
ScopedEnv::ScopedEnv(std::string name, const std::optional<std::string>& value)
    : name_(std::move(name)), previous_(GetEnv(name_)) {
    SetEnv(name_, value);
}

// SetEnv can throw, and an exception leaving a destructor would end the process, so a failed
// restore is dropped silently.
ScopedEnv::~ScopedEnv() {
    try {
        SetEnv(name_, previous_);
    } catch (...) {
    }
}

TempDir::TempDir(const std::string& prefix) {
    const auto tmp = GetEnv("TMPDIR").value_or("/tmp");
    const std::string pattern = (std::filesystem::path(tmp) / (prefix + "-XXXXXX")).string();
    // mkdtemp overwrites the X characters in place, so it needs a writable, null-terminated
    // buffer; afterwards that buffer holds the real folder name.
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (::mkdtemp(buf.data()) == nullptr) {
        throw std::runtime_error("mkdtemp " + pattern + " failed: " + std::strerror(errno));
    }
    path_ = buf.data();
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code overload reports failure without throwing, so a folder that can't be removed
    // stays behind and the test goes on.
    std::filesystem::remove_all(path_, ec);
}

TempHome::HomeSlot::HomeSlot() {
    // exchange sets the flag and returns its old value in one step, so of two racing constructors
    // only one gets through. The loser throws before its HomeSlot is complete, so its destructor
    // doesn't run and the winner's flag stays set.
    if (g_homeAlive.exchange(true)) {
        throw std::logic_error("only one TempHome may exist at a time");
    }
}

TempHome::HomeSlot::~HomeSlot() {
    g_homeAlive = false;
}

TempHome::TempHome() : root_("veltrix-home"), path_(root_.Path() / "home") {
    std::filesystem::create_directory(path_);
    // The only configuration ALSA reads: the test's ~/.asoundrc, if there is one.
    const auto top = root_.Path() / "alsa.conf";
    {
        // "errors false" lets the configuration load while .asoundrc doesn't exist yet, as is the
        // case until the first route is written.
        std::ofstream out(top);
        out << "# Test ALSA configuration: nothing but the temp HOME's .asoundrc.\n"
               "@hooks [\n"
               "    {\n"
               "        func load\n"
               "        files [ "
            << Quoted(path_ / ".asoundrc")
            << " ]\n"
               "        errors false\n"
               "    }\n"
               "]\n";
        if (!out) {
            throw std::runtime_error("cannot write " + top.string());
        }
    }
    homeEnv_.emplace("HOME", path_.string());
    alsaEnv_.emplace("ALSA_CONFIG_PATH", top.string());
    discoveryEnv_.emplace("VELTRIX_DISCOVERY", "off");
    ReloadAlsaConfig();
}

// ALSA_CONFIG_PATH and HOME are restored before the cache is dropped, so the next ALSA call reads
// the earlier configuration. The members then go in reverse order: discovery variable, folder, and
// the slot last.
TempHome::~TempHome() {
    alsaEnv_.reset();
    homeEnv_.reset();
    ReloadAlsaConfig();
}

void TempHome::ReloadAlsaConfig() {
    snd_config_update_free_global();
}

void TempHome::WriteAsoundrc(const std::string& text, AlsaRoute route) {
    const auto file = path_ / ".asoundrc";
    {
        std::ofstream out(file, std::ios::trunc);
        out << text;
        // Without the flush, a write error could stay hidden in the buffer until the stream
        // closes, after the check below.
        out.flush();
        if (!out) {
            throw std::runtime_error("cannot write " + file.string());
        }
    }
    // Set only after a successful write, so a failure leaves the old route recorded.
    route_ = route;
    ReloadAlsaConfig();
}

std::filesystem::path TempHome::RouteAlsaToWavFile(const AlsaWavSettings& settings) {
    if (settings.channels < 1 || settings.sampleRate == 0 || settings.fileName.empty() ||
        settings.fileName.find('/') != std::string::npos) {
        throw std::invalid_argument("bad ALSA WAV settings");
    }
    // Must come before AlsaWavPath, which builds the name from wav_.
    wav_ = settings;
    auto out = AlsaWavPath();
    std::error_code ec;
    std::filesystem::remove(out, ec);
    const std::string text =
        "# Written by the test fixture: the default PCM is converted to a fixed format and\n"
        "# written to a WAV file; the samples then go nowhere.\n"
        "pcm.!default {\n"
        "    type plug\n"
        "    slave {\n"
        "        pcm \"veltrix_test_file\"\n"
        "        format " +
        std::string(settings.floatSamples ? "FLOAT_LE" : "S16_LE") +
        "\n"
        "        rate " +
        std::to_string(settings.sampleRate) +
        "\n"
        "        channels " +
        std::to_string(settings.channels) +
        "\n"
        "    }\n"
        "}\n"
        "pcm.veltrix_test_file {\n"
        "    type file\n"
        "    slave.pcm {\n"
        "        type null\n"
        "    }\n"
        "    file " +
        Quoted(out) +
        "\n"
        "    format \"wav\"\n"
        "}\n";
    WriteAsoundrc(text, AlsaRoute::WavFile);
    return out;
}

std::filesystem::path TempHome::RouteAlsaToPacedWavFile(const AlsaWavSettings& settings) {
#ifndef VELTRIX_ALSA_PACER
    throw std::logic_error("the ALSA pacer was not built");
#else
    // With pcmName "rx1", the text defines "default" as a null PCM and pcm.rx1 as the paced one;
    // with "default", the paced PCM is the default itself.
    const bool named = settings.pcmName != "default";
    // Float is refused because the pacer is fed S16_LE. pcmName goes into the configuration
    // unquoted, hence the narrow character set.
    if (settings.channels < 1 || settings.sampleRate == 0 || settings.fileName.empty() ||
        settings.fileName.find('/') != std::string::npos || settings.floatSamples ||
        settings.pcmName.empty() ||
        settings.pcmName.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_") != std::string::npos) {
        throw std::invalid_argument("bad ALSA WAV settings");
    }
    wav_ = settings;
    auto out = AlsaWavPath();
    std::error_code ec;
    // remove returns false when there is no such file, so this clears number 0, 1, 2 and so on up
    // to the first gap.
    for (int stream = 0; std::filesystem::remove(AlsaWavPath(stream), ec); ++stream) {
    }
    // The leading "|" makes ALSA's file plugin pipe into a command. The stream is raw and has no
    // header, so rate and channels travel as arguments.
    const std::string command = std::string("|") + VELTRIX_ALSA_PACER + " " + out.string() + " " +
                                std::to_string(settings.sampleRate) + " " + std::to_string(settings.channels);
    const std::string text =
        "# Written by the test fixture: the paced PCM is converted to a fixed format and piped\n"
        "# into a pacer that plays it at its rate into a WAV file.\n" +
        std::string(named ? "pcm.!default {\n    type null\n}\npcm." + settings.pcmName : "pcm.!default") +
        " {\n"
        "    type plug\n"
        "    slave {\n"
        "        pcm \"veltrix_test_paced\"\n"
        "        format S16_LE\n"
        "        rate " +
        std::to_string(settings.sampleRate) +
        "\n"
        "        channels " +
        std::to_string(settings.channels) +
        "\n"
        "    }\n"
        "}\n"
        "pcm.veltrix_test_paced {\n"
        "    type file\n"
        "    slave.pcm {\n"
        "        type null\n"
        "    }\n"
        "    file " +
        Quoted(command) +
        "\n"
        "    format \"raw\"\n"
        "}\n";
    WriteAsoundrc(text, AlsaRoute::PacedWavFile);
    return out;
#endif
}

void TempHome::RouteAlsaToNull() {
    WriteAsoundrc(
        "# Written by the test fixture: the default PCM discards everything.\n"
        "pcm.!default {\n"
        "    type null\n"
        "}\n",
        AlsaRoute::Null);
}

void TempHome::RouteAlsaToFailingDevice() {
    WriteAsoundrc(
        "# Written by the test fixture: the default PCM is a sound card that does not exist.\n"
        "pcm.!default {\n"
        "    type hw\n"
        "    card 31\n"
        "    device 0\n"
        "}\n"
        "ctl.!default {\n"
        "    type hw\n"
        "    card 31\n"
        "}\n",
        AlsaRoute::FailingDevice);
}

std::filesystem::path TempHome::AlsaWavPath(int stream) const {
    if (stream == 0) {
        return path_ / wav_.fileName;
    }
    // For "alsa-out.wav", stream 2 gives "alsa-out-2.wav".
    const std::filesystem::path first(wav_.fileName);
    return path_ / (first.stem().string() + "-" + std::to_string(stream) + first.extension().string());
}

WavFile TempHome::ReadAlsaWav(int stream) const {
    if (route_ != AlsaRoute::WavFile && route_ != AlsaRoute::PacedWavFile) {
        throw std::logic_error("ALSA is not routed to a WAV file");
    }
    // The answer when nothing has played: no samples, but the configured channels and rate.
    WavFile nothing;
    nothing.channels = static_cast<uint16_t>(wav_.channels);
    nothing.sampleRate = wav_.sampleRate;
    const std::filesystem::path path = AlsaWavPath(stream);
    // The file is made afresh whenever a stream opens (by the pacer, or by ALSA's file plugin,
    // which truncates it): a read can meet it cut short under its feet or still without its
    // header. Until the header is there nothing has played; a read that fails while the file is
    // being remade is taken again.
    for (int attempt = 0;; ++attempt) {
        std::error_code error;
        const auto size = std::filesystem::file_size(path, error);
        if (error || size < 44) {
            return nothing;
        }
        try {
            // The float hint overrides the header, which would have the float bytes read as
            // integers.
            return ReadWav(path.string(), wav_.floatSamples ? WavDataHint::Float32 : WavDataHint::FromHeader);
        } catch (const std::runtime_error&) {
            // Attempts 0 and 1 loop back and check the size again; the third failure reaches the
            // caller.
            if (attempt == 2) {
                throw;
            }
        }
    }
}

}  // namespace veltrix::testing
