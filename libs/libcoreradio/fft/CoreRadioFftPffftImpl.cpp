/*
 * Runs single-precision complex transforms with a pair of FFTW plans made once and then applied to
 * whatever arrays a call brings. CreatePlan drops the old state, obtains scratch memory and asks
 * the wisdom object for both plans; ExecutePlan and Execute check their arguments and meet in
 * Transform, which picks the plan. A non-zero size_ means that both plans and the scratch area
 * exist, so the two entry points test it first.
 */
#include "fft/CoreRadioFftPffftImpl.h"

#include <fftw3.h>

#include <cstdlib>
#include <cstring>
#include <limits>

#include "fft/CoreRadioFftWisdom.h"

namespace {

constexpr size_t kAlignment = 64;

void* AlignedAllocZeroed(uint64_t bytes) {
    // The upper bound keeps the rounding below from wrapping round to a tiny size.
    if (bytes == 0 || bytes > std::numeric_limits<size_t>::max() - kAlignment) {
        return nullptr;
    }
    // aligned_alloc wants a multiple of the alignment: 24 bytes become 64, and 64 stay 64.
    const size_t rounded = static_cast<size_t>((bytes + kAlignment - 1) / kAlignment * kAlignment);
    void* p = std::aligned_alloc(kAlignment, rounded);
    if (p != nullptr) {
        std::memset(p, 0, rounded);
    }
    return p;
}

fftwf_plan AsPlan(void* p) {
    return static_cast<fftwf_plan>(p);
}

fftwf_complex* AsComplex(float* p) {
    return reinterpret_cast<fftwf_complex*>(p);
}

}  // namespace

CoreRadioFftPffftImpl::~CoreRadioFftPffftImpl() {
    DestroyPlan();
}

std::mutex& CoreRadioFftPffftImpl::PlannerMutex() {
    static std::mutex mutex;
    return mutex;
}

bool CoreRadioFftPffftImpl::IsSupportedSize(uint32_t size) {
    if (size < 16 || size > kMaxSize || size % 16 != 0) {
        return false;
    }
    // Divides out 2, 3 and 5: 720 ends at 1 and passes, 112 = 16 x 7 ends at 7 and fails. Zero
    // must be refused before this point, since 0 % 2 == 0 would keep the loop running for ever.
    uint32_t rest = size;
    for (uint32_t f : {2u, 3u, 5u}) {
        while (rest % f == 0) {
            rest /= f;
        }
    }
    return rest == 1;
}

// Returns the object to its state without a plan; it may be called repeatedly and on a half-built
// plan. It takes the planner mutex itself, which is not recursive, so callers must not hold it.
void CoreRadioFftPffftImpl::DestroyPlan() {
    if (planOutOfPlace_ != nullptr || planInPlace_ != nullptr) {
        std::lock_guard<std::mutex> lock(PlannerMutex());
        if (planOutOfPlace_ != nullptr) {
            fftwf_destroy_plan(AsPlan(planOutOfPlace_));
        }
        if (planInPlace_ != nullptr) {
            fftwf_destroy_plan(AsPlan(planInPlace_));
        }
    }
    planOutOfPlace_ = nullptr;
    planInPlace_ = nullptr;
    // For a large plan scratch_ points into workBuffer_, whose memory DestroyBuffer frees below;
    // the flag prevents a second free.
    if (ownsScratch_) {
        std::free(scratch_);
    }
    scratch_ = nullptr;
    ownsScratch_ = false;
    if (workBuffer_ != nullptr) {
        DestroyBuffer(workBuffer_);
        workBuffer_ = nullptr;
    }
    size_ = 0;
}

bool CoreRadioFftPffftImpl::CreatePlan(uint32_t size, ICoreRadioFftBuffer* input, ICoreRadioFftBuffer* output,
                                       FftDirection direction) {
    DestroyPlan();
    direction_ = direction;
    inputBuffer_ = input;
    outputBuffer_ = output;
    if (!IsSupportedSize(size)) {
        return false;
    }

    const uint64_t bytes = static_cast<uint64_t>(size) * sizeof(complex_t);
    if (size > kLargePlanThreshold) {
        workBuffer_ = CreateBuffer(ICoreRadioFftBuffer::FftBufferInOut, size);
        if (workBuffer_ == nullptr || workBuffer_->GetData() == nullptr) {
            DestroyPlan();
            return false;
        }
        scratch_ = reinterpret_cast<float*>(workBuffer_->GetData());
    } else {
        scratch_ = static_cast<float*>(AlignedAllocZeroed(bytes));
        if (scratch_ == nullptr) {
            return false;
        }
        ownsScratch_ = true;
    }
    // The out-of-place plan needs a second, distinct aligned array while it is made; afterwards
    // the plans only run on arrays handed to them at execution.
    float* other = static_cast<float*>(AlignedAllocZeroed(bytes));
    if (other == nullptr) {
        DestroyPlan();
        return false;
    }

    const int sign = direction == FftDirectionForward ? FFTW_FORWARD : FFTW_BACKWARD;
    {
        std::lock_guard<std::mutex> lock(PlannerMutex());
        CoreRadioFftWisdom& wisdom = CoreRadioFftWisdom::Instance();
        // Out-of-place transforms leave the caller's input as it was.
        planOutOfPlace_ = wisdom.Plan(size, scratch_, other, sign, true);
        planInPlace_ = wisdom.Plan(size, scratch_, scratch_, sign, false);
    }
    std::free(other);
    if (planOutOfPlace_ == nullptr || planInPlace_ == nullptr) {
        DestroyPlan();
        return false;
    }
    // Set last, so that a failure on the way leaves size_ at 0 and transforms are refused.
    size_ = size;
    return true;
}

void CoreRadioFftPffftImpl::Transform(float* input, float* output) {
    const int scratchAlignment = fftwf_alignment_of(scratch_);
    const bool aligned =
        fftwf_alignment_of(input) == scratchAlignment && fftwf_alignment_of(output) == scratchAlignment;
    // FFTW's new-array execution requires the alignment the plan was made with, and in-place plans
    // only fit equal pointers. One misaligned array is enough to send both through the scratch
    // area.
    if (aligned) {
        if (input == output) {
            fftwf_execute_dft(AsPlan(planInPlace_), AsComplex(input), AsComplex(output));
        } else {
            fftwf_execute_dft(AsPlan(planOutOfPlace_), AsComplex(input), AsComplex(output));
        }
        return;
    }
    // Arrays aligned differently from the planning arrays: go through the scratch area.
    const size_t bytes = static_cast<size_t>(size_) * sizeof(complex_t);
    if (input != scratch_) {
        std::memmove(scratch_, input, bytes);
    }
    fftwf_execute_dft(AsPlan(planInPlace_), AsComplex(scratch_), AsComplex(scratch_));
    // The output is written only after the input has been read, so both may be the same array;
    // when they are separate, the input stays unchanged.
    std::memmove(output, scratch_, bytes);
}

bool CoreRadioFftPffftImpl::ExecutePlan() {
    if (size_ == 0 || inputBuffer_ == nullptr || outputBuffer_ == nullptr) {
        return false;
    }
    const uint64_t needed = static_cast<uint64_t>(size_) * sizeof(complex_t);
    // GetSize counts bytes: 16 points need 128, so a buffer of 8 values (64 bytes) is refused.
    // SetData leaves this size alone, so swapped-in memory must be at least as large.
    if (inputBuffer_->GetSize() < needed || outputBuffer_->GetSize() < needed) {
        return false;
    }
    complex_t* in = inputBuffer_->GetData();
    complex_t* out = outputBuffer_->GetData();
    if (in == nullptr || out == nullptr) {
        return false;
    }
    Transform(reinterpret_cast<float*>(in), reinterpret_cast<float*>(out));
    return true;
}

bool CoreRadioFftPffftImpl::Execute(float* input, float* output) {
    if (size_ == 0 || input == nullptr || output == nullptr) {
        return false;
    }
    Transform(input, output);
    return true;
}

ICoreRadioFftBuffer* CoreRadioFftPffftImpl::CreateBuffer(ICoreRadioFftBuffer::FftBufferFlags /*flags*/,
                                                         uint64_t count) {
    complex_t* data = nullptr;
    uint64_t sizeBytes = 0;
    // Bounds the count at 2^60 - 1, so the byte size cannot overflow. A refused count or failed
    // allocation still yields a buffer object, with null data and size 0.
    if (count > 0 && count <= std::numeric_limits<uint64_t>::max() / sizeof(complex_t) / 2) {
        sizeBytes = count * sizeof(complex_t);
        data = static_cast<complex_t*>(AlignedAllocZeroed(sizeBytes));
        if (data == nullptr) {
            sizeBytes = 0;
        }
    }
    return new ICoreRadioFftBuffer(data, sizeBytes);
}

void CoreRadioFftPffftImpl::DestroyBuffer(ICoreRadioFftBuffer* buffer) {
    if (buffer == nullptr) {
        return;
    }
    // Frees the pointer the buffer holds now, so memory swapped in with SetData must be swapped
    // out first.
    std::free(buffer->GetData());
    delete buffer;
}
