// The packed conversions, which take the vector road for the bulk of a run,
// against the conversion written out one sample at a time, over a table of
// inputs at every run length up to a few vectors' worth, so that every
// split between the vector part and the rest is crossed.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "VelmorUSBAudioSampleConversion.h"
#include "VelmorUSBAudioSampleRuns.h"

namespace {

using Bytes = std::vector<UInt8>;
using Limits = std::numeric_limits<float>;

constexpr UInt32 kWidths[] = {8, 16, 24, 32};
constexpr UInt32 kLongestRun = 80;

// Scale, clamp to the limits, truncate toward zero; NaN gives 0; 32-bit
// samples are the 24-bit value shifted left by 8. Little endian.
Bytes straightforwardEncode(float x, UInt32 width) {
  const UInt32 valueBits = width == 32 ? 24 : width;
  const double scale = double(1u << (valueBits - 1));
  const double upper = scale - 1;
  const double lower = -scale;
  const double s = double(x * float(scale));
  SInt64 value = 0;
  if (std::isnan(x)) {
    value = 0;
  } else if (s > upper) {
    value = SInt64(upper);
  } else if (s < lower) {
    value = SInt64(lower);
  } else {
    value = SInt64(std::trunc(s));
  }
  auto bits = UInt32(SInt32(value));
  if (width == 32) bits <<= 8;
  Bytes out;
  for (UInt32 b = 0; b < width / 8; ++b) out.push_back(UInt8(bits >> (8 * b)));
  return out;
}

// The sample in the top bits of a signed 32-bit value, times 2^-31.
float straightforwardDecode(const UInt8* sample, UInt32 width) {
  UInt32 bits = 0;
  for (UInt32 b = 0; b < width / 8; ++b) bits |= UInt32(sample[b]) << (32 - width + 8 * b);
  return float(SInt32(bits)) * (1.0f / 2147483648.0f);
}

std::vector<float> awkwardFloats() {
  std::vector<float> values = {0.0f,
                               -0.0f,
                               1.0f,
                               -1.0f,
                               0.99999f,
                               -0.99999f,
                               0.5f,
                               -0.5f,
                               -0.00001f,
                               127.0f / 128,
                               -129.0f / 128,
                               32767.0f / 32768,
                               -32769.0f / 32768,
                               8388607.0f / 8388608,
                               -8388609.0f / 8388608,
                               2.0f,
                               -2.0f,
                               1e10f,
                               -1e10f,
                               Limits::max(),
                               Limits::lowest(),
                               Limits::infinity(),
                               -Limits::infinity(),
                               Limits::quiet_NaN(),
                               -Limits::quiet_NaN(),
                               Limits::signaling_NaN(),
                               Limits::denorm_min(),
                               -Limits::denorm_min(),
                               Limits::min() / 2,
                               -Limits::min() / 2,
                               Limits::min(),
                               Limits::epsilon()};
  // A sweep across the range and a little beyond it, with fractions.
  for (int i = -300; i <= 300; ++i) values.push_back(float(i) / 257.0f);
  return values;
}

// Every byte pattern's low and high ends, the sign boundary and a spread.
Bytes awkwardBytes(UInt32 samples, UInt32 width) {
  const UInt8 edges[] = {0x00, 0x01, 0x7F, 0x80, 0x81, 0xFE, 0xFF};
  Bytes bytes(samples * width / 8);
  for (size_t i = 0; i < bytes.size(); ++i) {
    bytes[i] = i % 3 == 0 ? edges[(i / 3) % std::size(edges)] : UInt8(i * 151 + 17);
  }
  return bytes;
}

TEST(SampleRuns, FloatToIntegerMatchesTheSampleBySampleFormAtEveryRunLength) {
  const std::vector<float> values = awkwardFloats();
  for (UInt32 width : kWidths) {
    const UInt32 bytes = width / 8;
    for (UInt32 samples = 1; samples <= kLongestRun; ++samples) {
      // Each run starts at a different place in the table, so that every
      // value meets every lane.
      for (size_t shift = 0; shift < values.size(); shift += samples) {
        // Frame 0 of the mix buffer is not converted.
        std::vector<float> mix(samples + 1, 0.0f);
        Bytes expected;
        for (UInt32 i = 0; i < samples; ++i) {
          mix[i + 1] = values[(shift + i) % values.size()];
          const Bytes sample = straightforwardEncode(mix[i + 1], width);
          expected.insert(expected.end(), sample.begin(), sample.end());
        }
        // One frame of guard on either side stays untouched.
        Bytes ring((samples + 2) * bytes, 0xAA);
        VelmorUSBAudioSampleConversion::floatToInteger(mix.data(), ring.data(), 1, samples, 1,
                                                       width, bytes, nullptr);
        expected.insert(expected.begin(), bytes, 0xAA);
        expected.insert(expected.end(), bytes, 0xAA);
        ASSERT_EQ(ring, expected) << width << "-bit, " << samples << " samples from " << shift;
      }
    }
  }
}

// A long run takes a form with no limits in its lanes while every value
// lies within what the truncation holds, and converts again in full where
// one does not: one value beyond, or at the lowest packed word, at every
// place among values that saturate and values within the range.
TEST(SampleRuns, FloatToIntegerMatchesTheSampleBySampleFormWithOneValueBeyondTheTruncation) {
  const float within[] = {
      0.5f,         -0.75f,           1.0f,      -1.0f, 2.0f,  -2.0f,  300.0f,
      -300.0f,      65535.0f,         -65535.0f, 0.0f,  -0.0f, 1e-30f, Limits::denorm_min(),
      127.0f / 128, -32769.0f / 32768};
  const float beyond[] = {Limits::quiet_NaN(),
                          -Limits::quiet_NaN(),
                          Limits::infinity(),
                          -Limits::infinity(),
                          65536.0f,
                          -65536.0f,
                          1e10f,
                          -1e10f,
                          Limits::max(),
                          Limits::lowest(),
                          -256.0f,
                          -257.5f};
  constexpr UInt32 kSamples = 72;
  for (UInt32 width : kWidths) {
    const UInt32 bytes = width / 8;
    for (float odd : beyond) {
      for (UInt32 place = 0; place <= kSamples; ++place) {
        std::vector<float> mix(kSamples);
        for (UInt32 i = 0; i < kSamples; ++i) mix[i] = within[i % std::size(within)];
        if (place < kSamples) mix[place] = odd;
        Bytes expected;
        for (float x : mix) {
          const Bytes sample = straightforwardEncode(x, width);
          expected.insert(expected.end(), sample.begin(), sample.end());
        }
        Bytes ring(kSamples * bytes, 0xAA);
        VelmorUSBAudioSampleConversion::floatToInteger(mix.data(), ring.data(), 0, kSamples, 1,
                                                       width, bytes, nullptr);
        ASSERT_EQ(ring, expected) << width << "-bit, " << odd << " at " << place;
      }
    }
  }
}

TEST(SampleRuns, IntegerToFloatMatchesTheSampleBySampleFormAtEveryRunLength) {
  for (UInt32 width : kWidths) {
    const UInt32 bytes = width / 8;
    for (UInt32 samples = 1; samples <= kLongestRun; ++samples) {
      const Bytes ring = awkwardBytes(samples + 1, width);
      std::vector<float> destination(samples + 1, -7.0f);
      VelmorUSBAudioSampleConversion::integerToFloat(ring.data(), destination.data(), 1, samples, 1,
                                                     width, bytes);
      for (UInt32 i = 0; i < samples; ++i) {
        const float expected = straightforwardDecode(ring.data() + (i + 1) * bytes, width);
        ASSERT_EQ(std::memcmp(&destination[i], &expected, sizeof expected), 0)
            << width << "-bit, " << samples << " samples, sample " << i;
      }
      ASSERT_EQ(destination[samples], -7.0f) << width << "-bit, " << samples << " samples";
    }
  }
}

// Each conversion form, the baseline one and the vector forms that the
// conversions dispatch to, over every input class: NaN, infinities, values
// beyond every width's range, the limits and their neighbours, zeros and
// denormals, each class in runs of its own and mixed in the table above, at
// every length up to a few of the widest vectors and every start in the
// table; and one value beyond the truncation at every place of a run.
using Form = VelmorUSBAudioSampleRuns::Form;

struct FormCase {
  Form form;
  const char* name;
};

constexpr FormCase kForms[] = {
    {Form::Baseline, "baseline"}, {Form::Lanes8, "8 lanes"}, {Form::Lanes16, "16 lanes"}};

std::vector<std::vector<float>> inputClasses() {
  return {
      {Limits::quiet_NaN(), -Limits::quiet_NaN(), Limits::signaling_NaN()},
      {Limits::infinity(), -Limits::infinity()},
      {2.0f, -2.0f, 1e10f, -1e10f, Limits::max(), Limits::lowest(), 65536.0f, -65536.0f, -256.0f,
       -257.5f, 300.0f, -300.0f},
      {1.0f, -1.0f, 127.0f / 128, -129.0f / 128, 32767.0f / 32768, -32769.0f / 32768,
       8388607.0f / 8388608, -8388609.0f / 8388608},
      {0.0f, -0.0f, Limits::denorm_min(), -Limits::denorm_min(), Limits::min(), Limits::epsilon()},
      awkwardFloats()};
}

// The run in the form, with one sample of guard behind it, against the
// reference sample by sample.
testing::AssertionResult encodesAsTheReference(Form form, const std::vector<float>& mix,
                                               UInt32 width) {
  const UInt32 bytes = width / 8;
  Bytes expected;
  for (float x : mix) {
    const Bytes sample = straightforwardEncode(x, width);
    expected.insert(expected.end(), sample.begin(), sample.end());
  }
  expected.insert(expected.end(), bytes, 0xAA);
  Bytes ring((mix.size() + 1) * bytes, 0xAA);
  VelmorUSBAudioSampleRuns::encode(mix.data(), ring.data(), UInt32(mix.size()), width, form);
  if (ring == expected) return testing::AssertionSuccess();
  for (size_t i = 0; i < ring.size(); ++i) {
    if (ring[i] != expected[i]) {
      return testing::AssertionFailure() << "byte " << i << " is " << int(ring[i]) << ", not "
                                         << int(expected[i]) << " (sample " << i / bytes << ")";
    }
  }
  return testing::AssertionFailure();
}

TEST(SampleRuns, EveryFormTheProcessorRunsEncodesAsTheSampleBySampleReference) {
  const std::vector<std::vector<float>> classes = inputClasses();
  for (const FormCase& form : kForms) {
    if (!VelmorUSBAudioSampleRuns::runs(form.form)) continue;
    for (UInt32 width : kWidths) {
      for (size_t c = 0; c < classes.size(); ++c) {
        const std::vector<float>& values = classes[c];
        for (UInt32 samples = 1; samples <= 2 * kLongestRun; ++samples) {
          for (size_t shift = 0; shift < values.size(); shift += samples) {
            std::vector<float> mix(samples);
            for (UInt32 i = 0; i < samples; ++i) mix[i] = values[(shift + i) % values.size()];
            ASSERT_TRUE(encodesAsTheReference(form.form, mix, width))
                << form.name << ", " << width << "-bit, class " << c << ", " << samples
                << " samples from " << shift;
          }
        }
      }
    }
  }
}

TEST(SampleRuns, EveryFormTheProcessorRunsEncodesOneValueBeyondTheTruncationAsTheReference) {
  const std::vector<std::vector<float>> classes = inputClasses();
  const float within[] = {0.5f, -0.75f, 1.0f, -1.0f, 0.0f, -0.0f, 127.0f / 128, -32769.0f / 32768};
  // Past one step of the widest form at 8 bits (64 samples) into its rest.
  constexpr UInt32 kSamples = 72;
  for (const FormCase& form : kForms) {
    if (!VelmorUSBAudioSampleRuns::runs(form.form)) continue;
    for (UInt32 width : kWidths) {
      // The classes of NaN, the infinities and values beyond the range.
      for (size_t c = 0; c < 3; ++c) {
        for (float odd : classes[c]) {
          for (UInt32 place = 0; place < kSamples; ++place) {
            std::vector<float> mix(kSamples);
            for (UInt32 i = 0; i < kSamples; ++i) mix[i] = within[i % std::size(within)];
            mix[place] = odd;
            ASSERT_TRUE(encodesAsTheReference(form.form, mix, width))
                << form.name << ", " << width << "-bit, " << odd << " at " << place;
          }
        }
      }
    }
  }
}

TEST(SampleRuns, EveryFormTheProcessorRunsDecodesAsTheSampleBySampleReference) {
  for (const FormCase& form : kForms) {
    if (!VelmorUSBAudioSampleRuns::runs(form.form)) continue;
    for (UInt32 width : kWidths) {
      const UInt32 bytes = width / 8;
      for (UInt32 samples = 1; samples <= 2 * kLongestRun; ++samples) {
        const Bytes ring = awkwardBytes(samples, width);
        std::vector<float> destination(samples + 1, -7.0f);
        VelmorUSBAudioSampleRuns::decode(ring.data(), destination.data(), samples, width,
                                         form.form);
        for (UInt32 i = 0; i < samples; ++i) {
          const float expected = straightforwardDecode(ring.data() + i * bytes, width);
          ASSERT_EQ(std::memcmp(&destination[i], &expected, sizeof expected), 0)
              << form.name << ", " << width << "-bit, " << samples << " samples, sample " << i;
        }
        ASSERT_EQ(destination[samples], -7.0f) << form.name << ", " << width << "-bit";
      }
    }
  }
}

// The conversions take the widest form the processor runs; the baseline one
// runs everywhere. The forms a processor lacks are checked where they run.
TEST(SampleRuns, TheConversionsTakeTheWidestFormTheProcessorRuns) {
  EXPECT_TRUE(VelmorUSBAudioSampleRuns::runs(Form::Baseline));
  const Form widest = VelmorUSBAudioSampleRuns::widest();
  for (const FormCase& form : kForms) {
    EXPECT_EQ(VelmorUSBAudioSampleRuns::runs(form.form), form.form <= widest) << form.name;
    if (form.form == widest) RecordProperty("widest", form.name);
  }
}

}  // namespace
