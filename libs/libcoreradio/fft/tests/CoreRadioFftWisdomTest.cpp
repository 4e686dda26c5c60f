#include <fftw3.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "fft/CoreRadioFftPffftImpl.h"
#include "fft/CoreRadioFftWisdom.h"
#include "testing/TempHome.h"

namespace fft_wisdom_test {

using std::chrono::milliseconds;

constexpr milliseconds kGenerous{120000};

// FFTW keeps its wisdom for the whole process: each test starts from none, as a new process does.
void ForgetWisdom() {
    std::lock_guard<std::mutex> lock(CoreRadioFftPffftImpl::PlannerMutex());
    fftwf_forget_wisdom();
}

// Plans size points through the object (in place or out of place, forward), runs the plan on a
// unit impulse and checks that every output is 1 + j0; then destroys the plan.
void PlanAndCheck(CoreRadioFftWisdom& wisdom, uint32_t size, bool inPlace) {
    fftwf_complex* in = fftwf_alloc_complex(size);
    fftwf_complex* out = inPlace ? in : fftwf_alloc_complex(size);
    fftwf_plan plan = nullptr;
    {
        std::lock_guard<std::mutex> lock(CoreRadioFftPffftImpl::PlannerMutex());
        plan = static_cast<fftwf_plan>(wisdom.Plan(size, in, out, FFTW_FORWARD, !inPlace));
    }
    ASSERT_NE(plan, nullptr) << size;
    for (uint32_t i = 0; i < size; ++i) {
        in[i][0] = i == 0 ? 1.0f : 0.0f;
        in[i][1] = 0.0f;
    }
    fftwf_execute(plan);
    for (uint32_t i = 0; i < size; ++i) {
        ASSERT_NEAR(out[i][0], 1.0f, 1e-5f) << size << " bin " << i;
        ASSERT_NEAR(out[i][1], 0.0f, 1e-5f) << size << " bin " << i;
    }
    {
        std::lock_guard<std::mutex> lock(CoreRadioFftPffftImpl::PlannerMutex());
        fftwf_destroy_plan(plan);
    }
    if (out != in) {
        fftwf_free(out);
    }
    fftwf_free(in);
}

bool IsFftwWisdom(const std::string& path) {
    std::lock_guard<std::mutex> lock(CoreRadioFftPffftImpl::PlannerMutex());
    fftwf_forget_wisdom();
    return fftwf_import_wisdom_from_filename(path.c_str()) != 0;
}

// Whatever the stored file holds (nothing, a folder that does not exist yet, text that is not
// FFTW's, double-precision wisdom, a file past the size limit), plans work at once as estimates;
// the sizes are then measured and the file written anew; a later process plans them measured.
TEST(FftWisdomTest, StoredFileOfAnyKindStillPlansAndIsReplacedByMeasurements) {
    struct Case {
        const char* name;
        std::string content;  // empty: no file
        bool folderExists;
    };
    const std::string foreign = "(fftw-3.3.10 fftw_wisdom #x4be12fff #x7b2df9b2 #xa5975329 #x385b0041\n)\n";
    const std::vector<Case> cases = {
        {"no folder", "", false},
        {"no file", "", true},
        {"not FFTW's", "this is not wisdom\n\x01\x02\xff", true},
        {"double precision", foreign, true},
        {"past the limit", std::string(CoreRadioFftWisdom::kMaxFileBytes + 1, '('), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        veltrix::testing::TempDir dir;
        const std::string folder = (dir.Path() / "settings" / "nested").string();
        if (c.folderExists) {
            std::filesystem::create_directories(folder);
            if (!c.content.empty()) {
                std::ofstream(folder + "/" + CoreRadioFftWisdom::kFileName, std::ios::binary) << c.content;
            }
        }
        ForgetWisdom();
        {
            CoreRadioFftWisdom wisdom(folder, milliseconds(0));
            PlanAndCheck(wisdom, 256, true);
            PlanAndCheck(wisdom, 512, false);
            EXPECT_EQ(wisdom.GetEstimatedPlanCount(), 2u);
            EXPECT_EQ(wisdom.GetMeasuredPlanCount(), 0u);
            ASSERT_TRUE(wisdom.WaitUntilSaved(kGenerous));
            struct stat info {};
            ASSERT_EQ(stat(wisdom.GetPath().c_str(), &info), 0);
            EXPECT_EQ(info.st_mode & 0777, 0600u);
            EXPECT_TRUE(IsFftwWisdom(wisdom.GetPath()));
        }
        ForgetWisdom();
        CoreRadioFftWisdom later(folder, milliseconds(0));
        PlanAndCheck(later, 256, true);
        PlanAndCheck(later, 512, false);
        EXPECT_EQ(later.GetMeasuredPlanCount(), 2u);
        EXPECT_EQ(later.GetEstimatedPlanCount(), 0u);
    }
}

// The channel transform's size (8192 points out of place) is searched patiently: a file that holds
// only the quicker measurement of it (as an earlier version wrote) does not serve it, so it is
// planned as an estimate, measured again and from then on planned from the file. The same file
// still serves the sizes measured the quicker way.
TEST(FftWisdomTest, PatientSizesAreMeasuredAgainOverAQuickerMeasurement) {
    veltrix::testing::TempDir dir;
    const std::string folder = dir.Path().string();
    ForgetWisdom();
    {
        std::lock_guard<std::mutex> lock(CoreRadioFftPffftImpl::PlannerMutex());
        for (const uint32_t size : {1024u, 8192u}) {
            fftwf_complex* in = fftwf_alloc_complex(size);
            fftwf_complex* out = fftwf_alloc_complex(size);
            fftwf_destroy_plan(fftwf_plan_dft_1d(static_cast<int>(size), in, out, FFTW_FORWARD,
                                                 FFTW_MEASURE | FFTW_PRESERVE_INPUT));
            fftwf_free(out);
            fftwf_free(in);
        }
        ASSERT_NE(fftwf_export_wisdom_to_filename((folder + "/" + CoreRadioFftWisdom::kFileName).c_str()), 0);
        fftwf_forget_wisdom();
    }
    {
        CoreRadioFftWisdom wisdom(folder, milliseconds(0));
        PlanAndCheck(wisdom, 1024, false);
        PlanAndCheck(wisdom, 8192, false);
        EXPECT_EQ(wisdom.GetMeasuredPlanCount(), 1u);
        EXPECT_EQ(wisdom.GetEstimatedPlanCount(), 1u);
        ASSERT_TRUE(wisdom.WaitUntilSaved(kGenerous));
    }
    ForgetWisdom();
    CoreRadioFftWisdom later(folder, milliseconds(0));
    PlanAndCheck(later, 1024, false);
    PlanAndCheck(later, 8192, false);
    EXPECT_EQ(later.GetMeasuredPlanCount(), 2u);
    EXPECT_EQ(later.GetEstimatedPlanCount(), 0u);
}

// A second process's measurements are kept beside the first one's when it saves.
TEST(FftWisdomTest, SavingKeepsWhatAnotherProcessStored) {
    veltrix::testing::TempDir dir;
    const std::string folder = dir.Path().string();
    ForgetWisdom();
    {
        CoreRadioFftWisdom first(folder, milliseconds(0));
        PlanAndCheck(first, 1024, true);
        ASSERT_TRUE(first.WaitUntilSaved(kGenerous));
    }
    ForgetWisdom();
    {
        CoreRadioFftWisdom second(folder, milliseconds(0));
        // Loaded from the file: measured. 2048 is new.
        PlanAndCheck(second, 1024, true);
        PlanAndCheck(second, 2048, true);
        EXPECT_EQ(second.GetMeasuredPlanCount(), 1u);
        EXPECT_EQ(second.GetEstimatedPlanCount(), 1u);
        ASSERT_TRUE(second.WaitUntilSaved(kGenerous));
    }
    ForgetWisdom();
    CoreRadioFftWisdom third(folder, milliseconds(0));
    PlanAndCheck(third, 1024, true);
    PlanAndCheck(third, 2048, true);
    EXPECT_EQ(third.GetMeasuredPlanCount(), 2u);
}

// Switched off (or without a folder), nothing is read or written and plans stay estimates.
TEST(FftWisdomTest, SwitchedOffOrWithoutFolderNothingIsStored) {
    veltrix::testing::TempDir dir;
    const std::string folder = dir.Path().string();
    ForgetWisdom();
    {
        CoreRadioFftWisdom off(folder, milliseconds(0), false);
        PlanAndCheck(off, 256, true);
        EXPECT_TRUE(off.WaitUntilSaved(kGenerous));
        EXPECT_EQ(off.GetEstimatedPlanCount(), 0u);
        EXPECT_EQ(off.GetMeasuredPlanCount(), 0u);
    }
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / CoreRadioFftWisdom::kFileName));
    CoreRadioFftWisdom noFolder("", milliseconds(0));
    EXPECT_TRUE(noFolder.GetPath().empty());
    PlanAndCheck(noFolder, 256, true);
    EXPECT_TRUE(noFolder.WaitUntilSaved(kGenerous));
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
}

}  // namespace fft_wisdom_test
