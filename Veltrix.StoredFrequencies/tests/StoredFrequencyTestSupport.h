#pragma once

// Shared pieces of the stored-frequencies tests: files in a temporary folder, python3 as an
// independent reader, and the module host with stand-in receivers.

#include <gtest/gtest.h>
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QtTest/QTest>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Veltrix.StoredFrequencies/ViewModels/StoredFrequenciesViewModel.h"
#include "testing/ChildProgram.h"
#include "testing/ModulePaneHost.h"

namespace stored_frequencies_test {

inline std::string ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Runs a python3 program with arguments; its standard output, trimmed. Fails the test on a
// non-zero exit.
inline std::string Python(const std::string& program, const QStringList& args = {}) {
    std::vector<std::string> all{"-c", program};
    for (const QString& arg : args) {
        all.push_back(arg.toStdString());
    }
    const auto p = veltrix::testing::RunProgram("python3", all, std::chrono::minutes(1));
    EXPECT_TRUE(p.finished);
    EXPECT_EQ(p.exitCode, 0) << p.err;
    return QString::fromStdString(p.out).trimmed().toStdString();
}

// The files beside frequencies.json whose names begin with "frequencies.json.unreadable-".
inline std::vector<std::filesystem::path> AsideFiles(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> out;
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
        if (e.path().filename().string().rfind("frequencies.json.unreadable-", 0) == 0) {
            out.push_back(e.path());
        }
    }
    return out;
}

// A model attached to a host whose settings folder is a temporary one, with its messages noted.
struct ModelOnDisk {
    explicit ModelOnDisk(const std::string& folder, frequency_file::WriteCall write = {})
        : model(StoredFrequenciesViewModel::Options{folder, std::move(write)}) {
        QObject::connect(&model, &StoredFrequenciesViewModel::messageRaised, &model,
                         [this](const QString& text) { messages.push_back(text.toStdString()); });
        QObject::connect(&model, &StoredFrequenciesViewModel::saveFinished, &model,
                         [this](const QString& error) { saves.push_back(error.toStdString()); });
    }
    void Attach(module_pane_host::Host& host) { model.SetModuleController(&host.moduleController); }
    // Waits until every save started so far has reported back.
    bool WaitForSaves() {
        return QTest::qWaitFor([&] { return model.SavesSettled(); }, 60000);
    }

    StoredFrequenciesViewModel model;
    std::vector<std::string> messages;
    std::vector<std::string> saves;
};

}  // namespace stored_frequencies_test
