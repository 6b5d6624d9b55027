/*
 * Synthesizes a set of game sounds from oscillators, seeded noise and filters, with no recorded
 * samples. Each sound has a function that fills a float Buffer at whatever level comes out, mostly
 * by layering short pieces through add() and shaping them with hit() or gate(). makeAllClips()
 * passes every buffer through clip(), which removes the offset from one-shots and then lets
 * finish() scale to the wanted peak and convert to 16 bits. The sound functions share no mutable
 * state: those that need noise seed their own Rng, so a run repeats the last one. Within one
 * function the order of the random draws matters, since an added draw changes all the noise after
 * it.
 */
#include "tools/synth-audio/Synth.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>

namespace synth {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kRate = kSampleRate;

using Buffer = std::vector<float>;

// Rounds to the nearest frame. `seconds` must not be negative, as the result is unsigned and would
// wrap to a huge count.
std::size_t framesOf(double seconds) {
    return static_cast<std::size_t>(std::lround(seconds * kRate));
}
double timeOf(std::size_t frame) {
    return static_cast<double>(frame) / kRate;
}

// splitmix64: tiny, and the same numbers on every platform (std distributions are not).
class Rng {
public:
    explicit Rng(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Keeps the top 53 bits and divides by 2^53, as many bits as a double holds exactly, so the
    // result lies in [0, 1).
    double uniform() { return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0); }
    double range(double lo, double hi) { return lo + (hi - lo) * uniform(); }
    float noise() { return static_cast<float>(uniform() * 2.0 - 1.0); }

private:
    std::uint64_t state_;
};

// RBJ biquad, transposed direct form II; redesign() keeps the state so cut-offs can sweep.
class Biquad {
public:
    enum class Kind { LowPass, HighPass, BandPass };

    Biquad(Kind kind, double freq, double q) : kind_(kind) { redesign(freq, q); }

    void redesign(double freq, double q) {
        // Sweeps may ask for anything, so the frequency is held between 10 Hz and 45% of the
        // sample rate. At half the rate sin(w0), and with it alpha, would reach zero and the
        // filter would lose its damping.
        const double f = std::clamp(freq, 10.0, 0.45 * kRate);
        const double w0 = 2.0 * kPi * f / kRate;
        const double cw = std::cos(w0);
        const double alpha = std::sin(w0) / (2.0 * q);
        const double a0 = 1.0 + alpha;
        double b0 = 0, b1 = 0, b2 = 0;
        switch (kind_) {
            case Kind::LowPass:
                b0 = (1 - cw) / 2;
                b1 = 1 - cw;
                b2 = (1 - cw) / 2;
                break;
            case Kind::HighPass:
                b0 = (1 + cw) / 2;
                b1 = -(1 + cw);
                b2 = (1 + cw) / 2;
                break;
            case Kind::BandPass:
                // This form has gain 1 at the centre whatever the q, so a higher q lets less noise
                // through and sounds quieter. Callers with narrow bands make up for that with
                // their own gains.
                b0 = alpha;
                b1 = 0;
                b2 = -alpha;
                break;
        }
        // Dividing by a0 here spares operator() a division per sample. z1_ and z2_ are left alone,
        // otherwise each step of a sweep would click.
        b0_ = b0 / a0;
        b1_ = b1 / a0;
        b2_ = b2 / a0;
        a1_ = -2.0 * cw / a0;
        a2_ = (1.0 - alpha) / a0;
    }

    float operator()(float x) {
        const double y = b0_ * x + z1_;
        // z1_ needs the z2_ of the previous sample, so it must be updated before z2_. Calls must
        // come once per sample, in time order.
        z1_ = b1_ * x - a1_ * y + z2_;
        z2_ = b2_ * x - a2_ * y;
        return static_cast<float>(y);
    }

private:
    Kind kind_;
    double b0_ = 1, b1_ = 0, b2_ = 0, a1_ = 0, a2_ = 0;
    double z1_ = 0, z2_ = 0;
};

// A q of 0.707 (1/sqrt 2) gives the flattest pass band, with no bump at the cut-off.
Biquad lowPass(double f, double q = 0.707) {
    return {Biquad::Kind::LowPass, f, q};
}
Biquad highPass(double f, double q = 0.707) {
    return {Biquad::Kind::HighPass, f, q};
}
Biquad bandPass(double f, double q) {
    return {Biquad::Kind::BandPass, f, q};
}

// Linear attack then exponential decay.
double hit(double t, double attack, double tau) {
    // Both branches reach 1 at t == attack, so there is no jump. With attack 0.001 and tau 0.05
    // the level at 0.051 s is 1/e, about 0.37. An attack of zero skips the division.
    if (t < 0) return 0;
    if (t < attack) return t / attack;
    return std::exp(-(t - attack) / tau);
}

// Attack, hold, release with raised-cosine edges (notes and syllables).
double gate(double t, double length, double attack, double release) {
    if (t < 0 || t > length) return 0;
    double g = 1;
    if (t < attack) g = 0.5 - 0.5 * std::cos(kPi * t / attack);
    // Taking the minimum lets the two edges overlap when a note is shorter than attack plus
    // release; the level then simply peaks below 1.
    if (t > length - release) g = std::min(g, 0.5 - 0.5 * std::cos(kPi * (length - t) / release));
    return g;
}

double midi(double note) {
    // Note 69 is the A at 440 Hz and 12 notes make an octave, so midi(81) is 880 and midi(57) is
    // 220. Fractions of a note work too.
    return 440.0 * std::pow(2.0, (note - 69.0) / 12.0);
}

// Adds `length` seconds of fn(t) at `at`; with `wrap` the tail continues from the buffer's start
// (loops whose last notes ring into the first bar).
void add(Buffer& out, double at, double length, bool wrap,
         const std::function<double(double)>& fn) {
    const std::size_t start = framesOf(at);
    const std::size_t n = framesOf(length);
    // fn is called once per frame in rising time order, which the filters and Rng captured by
    // callers depend on. Without `wrap` the calls stop at the buffer's end, so a cut sound also
    // draws fewer random numbers.
    for (std::size_t i = 0; i < n; ++i) {
        std::size_t j = start + i;
        if (j >= out.size()) {
            if (!wrap) break;
            // The modulo lets a tail longer than the whole buffer go round more than once. The
            // buffer must not be empty when `wrap` is set.
            j %= out.size();
        }
        // fn gets the time since the start of this sound, not since the start of the buffer.
        // Adding rather than assigning is what lets layers overlap.
        out[j] += static_cast<float>(fn(timeOf(i)));
    }
}

// The outermost sample of each faded edge becomes exactly 0, which prevents a click. Fades longer
// than the buffer are cut to its length, and a time of 0 leaves that edge as it is.
void fadeEdges(Buffer& b, double inSeconds, double outSeconds) {
    const std::size_t in = std::min(framesOf(inSeconds), b.size());
    const std::size_t out = std::min(framesOf(outSeconds), b.size());
    for (std::size_t i = 0; i < in; ++i) b[i] *= static_cast<float>(i) / static_cast<float>(in);
    for (std::size_t i = 0; i < out; ++i)
        b[b.size() - 1 - i] *= static_cast<float>(i) / static_cast<float>(out);
}

// Soft clipping relative to the peak: `drive` sets how hard the loudest parts are squashed.
void saturate(Buffer& b, float drive) {
    float max = 0;
    for (float x : b) max = std::max(max, std::abs(x));
    // A silent buffer has no peak to divide by.
    if (max == 0) return;
    // Dividing by tanh(drive) puts the peak back at 1 while quieter parts rise: with drive 3, a
    // sample at 0.1 of the peak comes out near 0.29. `drive` must not be zero.
    for (float& x : b) x = std::tanh(drive * x / max) / std::tanh(drive);
}

// Removes the offset that low-passed noise leaves (a one-pole high-pass at about 20 Hz).
void blockDc(Buffer& b) {
    const double r = 1.0 - 2 * kPi * 20.0 / kRate;
    double x1 = 0, y1 = 0;
    for (float& x : b) {
        // For a constant input x - x1 is zero, so the output shrinks by the factor r each frame.
        // The input has to be saved in x1 before x is overwritten.
        const double y = x - x1 + r * y1;
        x1 = x;
        y1 = y;
        x = static_cast<float>(y);
    }
}

// Scales so that the loudest sample lands on `peak`, a fraction of full scale: 0.5 gives about
// 16384. Silence gets scale 0 instead of a division by zero, and the clamp keeps rounding errors
// inside the 16-bit range.
std::vector<std::int16_t> finish(Buffer b, float peak) {
    float max = 0;
    for (float x : b) max = std::max(max, std::abs(x));
    const float scale = max > 0 ? peak / max : 0.0f;
    std::vector<std::int16_t> out(b.size());
    for (std::size_t i = 0; i < b.size(); ++i)
        out[i] = static_cast<std::int16_t>(
            std::lround(std::clamp(b[i] * scale, -1.0f, 1.0f) * 32767.0f));
    return out;
}

// --- effects -----------------------------------------------------------------------------------

// A metallic tick: a few milliseconds of noise ringing through narrow resonances.
void addClick(Buffer& out, Rng& rng, double at, double gain, std::initializer_list<double> modes,
              double tau) {
    // After six time constants 0.25% of the level is left, so stopping there is inaudible. The 0.2
    // s cap takes effect for long rings: tau 0.04 would otherwise give 0.24.
    const double length = std::min(6.0 * tau, 0.2);
    for (const double f : modes) {
        // Each mode gets its own filter, detuned by up to 3%, so repeated clicks within one sound
        // are not identical.
        Biquad ring = bandPass(f * rng.range(0.97, 1.03), 30.0);
        add(out, at, length, false, [&](double t) {
            // Noise feeds the filter for the first 3 ms; after that it gets zeros and what is
            // heard is its own ringing. No random numbers are drawn once the burst is over.
            const float excite = t < 0.003 ? rng.noise() : 0.0f;
            return gain * 6.0 * ring(excite) * std::exp(-t / tau);
        });
    }
}

// Times are in seconds and cut-offs in Hz. makeAllClips() fills this by position, so adding or
// reordering a field silently shifts the numbers there.
struct Shot {
    double length;
    double crackTau;  // the supersonic crack, high-passed noise
    double bodyTau;   // the blast
    double bodyCut;
    double tailTau;  // the rumble after it
    double tailCut;
    double tailGain;
    // The thump is a sine whose pitch falls from thumpFrom to thumpTo; thumpTau is how fast it
    // fades, not how fast the pitch falls.
    double thumpFrom, thumpTo, thumpTau;
    double echoDelay;  // 0: none
    double echoGain;
    float drive;
    std::uint64_t seed;
};

Buffer gunshot(const Shot& p) {
    Rng rng(p.seed);
    Buffer out(framesOf(p.length));
    Biquad crack = highPass(2500);
    Biquad body = lowPass(p.bodyCut, 0.9);
    Biquad tail = lowPass(p.tailCut);
    double phase = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = timeOf(i);
        // One noise value per frame feeds the three filters, so crack, body and tail are bands of
        // the same burst.
        const float n = rng.noise();
        const double f = p.thumpTo + (p.thumpFrom - p.thumpTo) * std::exp(-t / 0.03);
        // Because the pitch moves, the phase is summed frame by frame. Computing sin(2 * pi * f *
        // t) with a changing f would bend the pitch wrongly.
        phase += 2 * kPi * f / kRate;
        out[i] = static_cast<float>(0.8 * crack(n) * std::exp(-t / p.crackTau) +
                                    body(n) * hit(t, 0.0008, p.bodyTau) +
                                    p.tailGain * tail(n) * hit(t, 0.004, p.tailTau) +
                                    0.9 * std::sin(phase) * hit(t, 0.001, p.thumpTau));
    }
    if (p.echoDelay > 0) {
        Biquad dull = lowPass(1200);
        const std::size_t d = framesOf(p.echoDelay);
        // Runs from the end backwards so that out[i - d] is still the dry shot. Going forwards
        // would feed echoes into later echoes and give a repeating trail instead of a single one.
        for (std::size_t i = out.size(); i-- > d;)
            out[i] += static_cast<float>(p.echoGain) * out[i - d];
        // Mixes in 30% of a dulled copy. This covers the whole shot, not just the echo.
        for (float& x : out) x = 0.7f * x + 0.3f * dull(x);
    }
    saturate(out, p.drive);
    // No fade-in, as it would soften the crack at the very first samples.
    fadeEdges(out, 0.0, 0.02);
    return out;
}

Buffer reload() {
    // The layers below draw from this one generator in turn, so moving or resizing one changes the
    // noise of those after it.
    Rng rng(0x5E10AD);
    Buffer out(framesOf(0.9));
    addClick(out, rng, 0.04, 0.6, {2300, 3700, 5100}, 0.012);  // magazine release
    // The magazine sliding out.
    Biquad scrape = bandPass(1800, 2.0);
    add(out, 0.10, 0.22, false, [&](double t) {
        // The centre rises with time, from 1400 Hz to about 1880 Hz at 0.22 s, which makes the
        // scrape sound like movement.
        scrape.redesign(1400 + 2200 * t, 2.0);
        return 0.5 * scrape(rng.noise()) * gate(t, 0.22, 0.03, 0.08);
    });
    // The new magazine seats: a dull knock and a latch.
    Biquad knock = lowPass(300);
    add(out, 0.45, 0.08, false,
        [&](double t) { return 1.2 * knock(rng.noise()) * hit(t, 0.001, 0.015); });
    // Starts 2 ms after the knock, so the two are heard as one event.
    addClick(out, rng, 0.452, 0.7, {1900, 3100, 4400}, 0.015);
    // The bolt: back and forward.
    addClick(out, rng, 0.66, 0.8, {2600, 4200, 5600}, 0.01);
    // The loudest and longest click, with four modes instead of three, so the sequence ends on a
    // clear accent.
    addClick(out, rng, 0.76, 1.0, {2100, 3300, 4800, 6200}, 0.018);
    saturate(out, 2.5f);  // the clicks are far louder than the scrape: bring them closer
    fadeEdges(out, 0.002, 0.02);
    return out;
}

Buffer emptyClick() {
    Rng rng(0xE3377);
    Buffer out(framesOf(0.08));
    addClick(out, rng, 0.002, 1.0, {3100, 4900, 7200}, 0.008);
    fadeEdges(out, 0.001, 0.01);
    return out;
}

Buffer uiClick() {
    Buffer out(framesOf(0.045));
    // Two sines an octave apart; the upper one fades twice as fast, leaving a bright start and a
    // plain end. There is no noise, so no seed is needed.
    add(out, 0.0, 0.045, false, [](double t) {
        return std::sin(2 * kPi * 1800 * t) * hit(t, 0.0005, 0.006) +
               0.4 * std::sin(2 * kPi * 3600 * t) * hit(t, 0.0005, 0.003);
    });
    fadeEdges(out, 0.0005, 0.01);
    return out;
}

// The seed varies the noise, `thudFreq` is the pitch of the thud in Hz, and `grit` scales the
// grains without changing how many there are or where they fall.
Buffer footstep(std::uint64_t seed, double thudFreq, double grit) {
    Rng rng(seed);
    Buffer out(framesOf(0.2));
    // Every contact builds its own filter, so the toe does not start with leftover ringing from
    // the heel.
    auto contact = [&](double at, double gain) {
        Biquad thud = lowPass(220);
        add(out, at, 0.12, false, [&, gain](double t) {
            return gain * (1.5 * thud(rng.noise()) + 0.5 * std::sin(2 * kPi * thudFreq * t)) *
                   hit(t, 0.002, 0.025);
        });
    };
    contact(0.004, 1.0);  // heel
    contact(0.055, 0.5);  // toe
    // Grit under the sole: short bright grains.
    for (int g = 0; g < 14; ++g) {
        // Each value is drawn in its own statement, which fixes the order of the draws. As
        // arguments of a single call their order would be up to the compiler.
        Biquad grain = bandPass(rng.range(1500, 3800), 3.0);
        const double at = rng.range(0.0, 0.1);
        const double amp = grit * rng.range(0.2, 1.0);
        const double length = rng.range(0.002, 0.006);
        add(out, at, length, false,
            [&](double t) { return amp * grain(rng.noise()) * gate(t, length, 0.0005, 0.001); });
    }
    fadeEdges(out, 0.001, 0.03);
    return out;
}

Buffer explosion() {
    Rng rng(0xB00B);
    const double length = 1.8;
    Buffer out(framesOf(length));
    Biquad crack = highPass(1800);
    Biquad rumble = lowPass(500, 0.8);
    double brown = 0;
    double phase = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = timeOf(i);
        // The cut-off falls from 620 Hz towards 120 Hz, so the blast darkens as it fades. Updating
        // every 64 frames saves the trigonometry, and the filter keeps its state across the steps.
        if (i % 64 == 0) rumble.redesign(120 + 500 * std::exp(-t / 0.25), 0.8);
        const float n = rng.noise();
        // Summing noise favours low frequencies. The 0.985 leak keeps the sum bounded: it cannot
        // pass 0.15 / 0.015 = 10.
        brown = 0.985 * brown + 0.15 * n;
        // The pitch of the sub-bass sine slides from 68 Hz down to 28 Hz.
        phase += 2 * kPi * (28 + 40 * std::exp(-t / 0.2)) / kRate;
        out[i] = static_cast<float>(0.7 * crack(n) * std::exp(-t / 0.015) +
                                    2.0 * rumble(static_cast<float>(brown)) * hit(t, 0.004, 0.45) +
                                    0.8 * std::sin(phase) * hit(t, 0.003, 0.35));
    }
    // Debris falling back.
    for (int d = 0; d < 28; ++d) {
        const double at = rng.range(0.15, 1.3);
        Biquad piece = bandPass(rng.range(700, 4000), 6.0);
        // Later pieces are quieter: the factor is 0.78 at 0.15 s and 0.11 at 1.3 s. The last
        // possible piece ends by 1.33 s, before the closing fade starts at 1.6 s.
        const double amp = 0.25 * std::exp(-at / 0.6) * rng.range(0.3, 1.0);
        add(out, at, 0.03, false,
            [&](double t) { return amp * piece(rng.noise()) * hit(t, 0.0005, 0.006); });
    }
    saturate(out, 3.0f);
    fadeEdges(out, 0.0, 0.2);
    return out;
}

Buffer impact() {
    Rng rng(0x1A9AC7);
    Buffer out(framesOf(0.22));
    Biquad thud = lowPass(400);
    add(out, 0.0, 0.15, false,
        [&](double t) { return 1.3 * thud(rng.noise()) * hit(t, 0.0008, 0.02); });
    Biquad dust = bandPass(3000, 1.0);
    add(out, 0.0, 0.1, false,
        [&](double t) { return 0.4 * dust(rng.noise()) * hit(t, 0.0005, 0.012); });
    // With tau 0.04 this ring far outlasts the thud and the dust, whose time constants are 0.02
    // and 0.012, so it is what remains at the end.
    addClick(out, rng, 0.001, 0.35, {1750, 2950}, 0.04);  // ricochet ring
    fadeEdges(out, 0.0, 0.03);
    return out;
}

// --- voices ------------------------------------------------------------------------------------
// Blips that read as speech: a buzzy glottal source through three moving formant resonances.

struct Vowel {
    // Centres of the three resonances in Hz, lowest first.
    double f1, f2, f3;
};
constexpr Vowel kA{800, 1250, 2600};
constexpr Vowel kE{480, 1850, 2550};
constexpr Vowel kI{300, 2250, 3000};
constexpr Vowel kO{480, 880, 2450};
constexpr Vowel kU{340, 780, 2300};
constexpr Vowel kUh{620, 1100, 2450};

struct Syllable {
    // Seconds from the start of the clip. A syllable running past the clip's length is cut off
    // there.
    double start, length;
    // Pitch in Hz; it and the vowel glide in a straight line over the syllable.
    double pitchFrom, pitchTo;
    Vowel from, to;
    double loudness = 1.0;
};

// Sums three band-passes over one buzzing source. `syllables` must not be empty, because the first
// one supplies the starting vowel. `breath` is the share of noise in the source and `jitter` the
// unsteadiness of the pitch.
Buffer speak(std::uint64_t seed, double length, const std::vector<Syllable>& syllables,
             double breath, double jitter) {
    Rng rng(seed);
    Buffer out(framesOf(length));
    // These settings hold no sound: frame 0 already redesigns the three filters for the first
    // vowel.
    Biquad f1 = bandPass(500, 5), f2 = bandPass(1500, 12), f3 = bandPass(2500, 16);
    Biquad smooth = lowPass(3200);
    double phase = 0;
    double wobble = 0;
    // Kept outside the loop so that in a pause the filters stay on the last vowel while they ring
    // out.
    Vowel vowel = syllables.front().from;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = timeOf(i);
        const Syllable* s = nullptr;
        // If syllables overlap, the later one in the list wins; they are not mixed.
        for (const Syllable& c : syllables)
            if (t >= c.start && t < c.start + c.length) s = &c;
        double amp = 0;
        double pitch = 120;
        if (s) {
            // Runs from 0 to 1 through the syllable. A pitch going from 190 to 235 is at 212.5
            // halfway.
            const double u = (t - s->start) / s->length;
            amp = s->loudness * gate(t - s->start, s->length, 0.02, 0.05);
            pitch = s->pitchFrom + (s->pitchTo - s->pitchFrom) * u;
            vowel = {s->from.f1 + (s->to.f1 - s->from.f1) * u,
                     s->from.f2 + (s->to.f2 - s->from.f2) * u,
                     s->from.f3 + (s->to.f3 - s->from.f3) * u};
        }
        if (i % 32 == 0) {
            // Centre divided by q is the bandwidth, so this fixes the widths at 90, 110 and 160 Hz
            // wherever the vowel moves. For kA the first q is 800 / 90, about 8.9.
            f1.redesign(vowel.f1, vowel.f1 / 90);
            f2.redesign(vowel.f2, vowel.f2 / 110);
            f3.redesign(vowel.f3, vowel.f3 / 160);
        }
        // A random walk pulled back towards zero, so the pitch drifts without running away. With
        // jitter 0.001 it typically strays by about half a percent, with 0.004 by about two.
        wobble = 0.995 * wobble + jitter * rng.noise();
        // Phase is counted in cycles here, not radians, and wrapped to [0, 1) so the sawtooth can
        // be read straight off it.
        phase += pitch * (1.0 + wobble) / kRate;
        phase -= std::floor(phase);
        const double pulse = 1.0 - 2.0 * phase;  // sawtooth: rich in harmonics like a glottal buzz
        // The envelope is applied before the resonances, so they ring on briefly after a syllable
        // closes instead of being cut.
        const float src = smooth(static_cast<float>(amp * (pulse + breath * rng.noise())));
        out[i] = 1.0f * f1(src) + 0.7f * f2(src) + 0.35f * f3(src);
    }
    fadeEdges(out, 0.002, 0.02);
    return out;
}

// --- music -------------------------------------------------------------------------------------

double triangle(double phase) {
    // `phase` is in cycles. The wave starts at +1, not 0, so callers need an envelope with an
    // attack to avoid a click.
    const double p = phase - std::floor(phase);
    return 4.0 * std::abs(p - 0.5) - 1.0;
}

// A soft square: the first odd harmonics only.
double softSquare(double phase) {
    const double w = 2 * kPi * phase;
    // Also takes cycles. Stopping at the seventh harmonic keeps the top of the spectrum low: for
    // midi(88), the highest note played with it, that is about 9.2 kHz.
    return std::sin(w) + std::sin(3 * w) / 3 + std::sin(5 * w) / 5 + std::sin(7 * w) / 7;
}

void addBell(Buffer& out, double at, double freq, double amp, double tau) {
    add(out, at, 6 * tau, false, [=](double t) {
        // Multiplying the upper partials by e once and twice more makes them die sooner, as in a
        // struck bell. One tau after the attack the three envelopes stand at 0.37, 0.14 and 0.05.
        // The ratio 2.76 is deliberately no whole number, which gives the metallic colour.
        const double e = hit(t, 0.002, tau);
        return amp * e *
               (std::sin(2 * kPi * freq * t) + 0.3 * std::sin(2 * kPi * 2 * freq * t) * e +
                0.15 * std::sin(2 * kPi * 2.76 * freq * t) * e * e);
    });
}

Buffer pickupChime() {
    Buffer out(framesOf(0.5));
    addBell(out, 0.0, midi(88), 0.8, 0.09);   // E6
    // Would ring until 0.8 s, but add() stops at the buffer's end; the closing fade hides the cut.
    addBell(out, 0.08, midi(95), 1.0, 0.12);  // B6
    fadeEdges(out, 0.001, 0.05);
    return out;
}

Buffer coin() {
    Buffer out(framesOf(0.38));
    add(out, 0.0, 0.075, false,
        [](double t) { return 0.6 * softSquare(midi(83) * t) * gate(t, 0.075, 0.002, 0.01); });
    // Begins exactly where the first note ends, five semitones higher, and decays instead of being
    // held.
    add(out, 0.075, 0.3, false,
        [](double t) { return 0.6 * softSquare(midi(88) * t) * hit(t, 0.002, 0.09); });
    fadeEdges(out, 0.001, 0.03);
    return out;
}

Buffer missionComplete() {
    Buffer out(framesOf(2.3));
    // Each row is note, start and length in seconds. The last note starts together with the chord
    // below at 0.8 s.
    const double lead[][3] = {{67, 0.0, 0.11},  {72, 0.11, 0.11}, {76, 0.22, 0.11}, {79, 0.33, 0.2},
                              {76, 0.55, 0.11}, {79, 0.66, 0.11}, {84, 0.8, 1.4}};
    for (const auto& n : lead) {
        const double f = midi(n[0]);
        const double length = n[2];
        add(out, n[1], length + 0.3, false, [=](double t) {
            const double env =
                t < length ? gate(t, length, 0.004, 0.02) * (0.8 + 0.2 * std::exp(-t / 0.1)) : 0.0;
            return 0.35 * softSquare(f * t) * env;
        });
    }
    // The final chord and a sparkle on the top note.
    for (const double note : {60.0, 64.0, 67.0, 48.0}) {
        // C major with a low C underneath. These notes decay by themselves, while the lead's top
        // note is held over them.
        const double f = midi(note);
        add(out, 0.8, 1.5, false,
            [=](double t) { return 0.3 * triangle(f * t) * hit(t, 0.01, 0.5); });
    }
    addBell(out, 0.8, midi(96), 0.25, 0.25);
    fadeEdges(out, 0.001, 0.1);
    return out;
}

Buffer missionFailed() {
    Buffer out(framesOf(1.7));
    // Rows are note, start and length: three short semitone steps down to a long last note.
    const double notes[][3] = {{67, 0.0, 0.24}, {66, 0.25, 0.24}, {65, 0.5, 0.24}, {64, 0.75, 0.9}};
    Biquad brass = lowPass(1300, 0.9);
    // The lead has its own buffer so that the brass filter shapes it alone; the bass is added to
    // `out` afterwards, unfiltered.
    Buffer lead(out.size(), 0.0f);
    for (const auto& n : notes) {
        const double f = midi(n[0]);
        const double length = n[2];
        // The last note is recognised by its number, so changing 64 in the table means changing it
        // here as well.
        const bool last = n[0] == 64;
        add(lead, n[1], length, false, [=](double t) {
            const double vibrato =
                last ? 0.012 * std::sin(2 * kPi * 5.5 * t) * std::min(t / 0.3, 1.0) : 0.0;
            // Adds the integral of the pitch deviation to the phase, hence the division by 2 * pi
            // * 5.5. The pitch then swings by 1.2% either way, with the swing growing over the
            // first 0.3 s.
            const double p = f * t + f * vibrato / (2 * kPi * 5.5);
            return 0.5 * (2 * (p - std::floor(p)) - 1) * gate(t, length, 0.015, last ? 0.35 : 0.03);
        });
    }
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = brass(lead[i]);
    add(out, 0.75, 0.95, false,
        [](double t) { return 0.35 * triangle(midi(40) * t) * gate(t, 0.95, 0.05, 0.4); });
    fadeEdges(out, 0.001, 0.05);
    return out;
}

Buffer menuMusicLoop() {
    // 120 BPM, four bars of Am F C G; every note that rings past the end continues at the start.
    const double beat = 0.5;
    const double bar = 4 * beat;
    // Exactly four bars, 8 seconds. The loop keeps time only while this is a whole number of bars.
    Buffer out(framesOf(4 * bar));
    // The first column is the bass root; the other three are the chord used by the pad and the
    // arpeggio.
    const double chords[4][4] = {
        {45, 57, 60, 64}, {41, 57, 60, 65}, {48, 55, 60, 64}, {43, 55, 59, 62}};
    Rng rng(0x3E3E);
    for (int b = 0; b < 4; ++b) {
        const double t0 = b * bar;
        const double root = chords[b][0];
        // Bass: eighths, root with a hop to the octave.
        for (int e = 0; e < 8; ++e) {
            // The fourth and eighth eighths of the bar jump up an octave.
            const double f = midi(root + ((e % 4 == 3) ? 12 : 0));
            // Each note lasts 0.3 s against a spacing of 0.25, so neighbours overlap a little; the
            // gate brings the end to zero.
            add(out, t0 + e * beat / 2, 0.3, true, [=](double t) {
                return 0.45 * (0.7 * triangle(f * t) + 0.3 * std::sin(2 * kPi * f * t)) *
                       hit(t, 0.005, 0.12) * gate(t, 0.3, 0.001, 0.05);
            });
        }
        // Pad: the chord, slow in and out.
        for (int k = 1; k < 4; ++k) {
            const double f = midi(chords[b][k]);
            // Two sines 0.3% apart beat slowly, about 0.7 times a second at 220 Hz. The extra 0.3
            // s overlaps the next chord's fade-in, and in the last bar it wraps round to the
            // first.
            add(out, t0, bar + 0.3, true, [=](double t) {
                return 0.09 *
                       (std::sin(2 * kPi * f * t) + 0.5 * std::sin(2 * kPi * f * 1.003 * t)) *
                       gate(t, bar + 0.3, 0.3, 0.5);
            });
        }
        // Arpeggio: sixteenths over the chord, an octave up.
        const int pattern[8] = {1, 2, 3, 2, 1, 3, 2, 3};
        for (int s = 0; s < 16; ++s) {
            // The pattern holds 1 to 3, so the bass root in column 0 is left out.
            const double f = midi(chords[b][pattern[s % 8]] + 12);
            add(out, t0 + s * beat / 4, 0.25, true,
                [=](double t) { return 0.12 * softSquare(f * t) * hit(t, 0.003, 0.07); });
        }
        // Soft kick on 1 and 3, a hat on the off-beats.
        for (int k = 0; k < 2; ++k) {
            add(out, t0 + k * 2 * beat, 0.3, true, [](double t) {
                // The integral of a pitch falling from 120 Hz to 45 Hz, written out so that no
                // running phase is needed.
                const double p = 45 * t + (120.0 - 45.0) * 0.03 * (1 - std::exp(-t / 0.03));
                return 0.5 * std::sin(2 * kPi * p) * hit(t, 0.002, 0.08);
            });
        }
        for (int h = 0; h < 4; ++h) {
            Biquad hat = highPass(7000);
            add(out, t0 + h * beat + beat / 2, 0.06, true,
                [&](double t) { return 0.12 * hat(rng.noise()) * hit(t, 0.0005, 0.012); });
        }
    }
    // No edge fades here: they would put a dip at the loop point, which the wrapped tails already
    // join.
    return out;
}

Buffer ambientLoop() {
    // Wind over a low hum. The modulation repeats every `length`; the noise is made one second
    // longer and its end is cross-faded into its start so the loop has no seam.
    const double length = 6.0;
    const double overlap = 1.0;
    Rng rng(0xA1B1E7);
    Buffer raw(framesOf(length + overlap));
    Biquad wind = bandPass(500, 1.5);
    Biquad gust = bandPass(1200, 4.0);
    double brown = 0;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        const double t = timeOf(i);
        const double lfo = std::sin(2 * kPi * t / length);
        const double lfo2 = std::sin(2 * kPi * 3 * t / length + 1.0);
        if (i % 32 == 0) {
            wind.redesign(420 + 180 * lfo, 1.5);
            gust.redesign(1100 + 300 * lfo2, 4.0);
        }
        const float n = rng.noise();
        // As in explosion(), a leaky sum of noise; here it cannot pass 0.1 / 0.01 = 10.
        brown = 0.99 * brown + 0.1 * n;
        const double w = wind(static_cast<float>(brown)) * (0.7 + 0.3 * lfo2) +
                         0.25 * gust(n) * (0.5 + 0.5 * lfo);
        raw[i] = static_cast<float>(w + 0.05 * std::sin(2 * kPi * 50 * t) +
                                    0.025 * std::sin(2 * kPi * 100 * t));
    }
    const std::size_t n = framesOf(length);
    const std::size_t fade = framesOf(overlap);
    Buffer out(raw.begin(), raw.begin() + static_cast<std::ptrdiff_t>(n));
    // out[0] equals raw[n], the sample that follows the loop's last one, raw[n - 1], so the jump
    // back is continuous. By the end of the fade the output is raw[i] again. n + fade must not
    // exceed raw.size().
    for (std::size_t i = 0; i < fade; ++i) {
        const double u = static_cast<double>(i) / static_cast<double>(fade);
        // Equal power: the two noises are uncorrelated.
        out[i] = static_cast<float>(raw[i] * std::sqrt(u) + raw[n + i] * std::sqrt(1 - u));
    }
    return out;
}

// blockDc() has to run before finish(), since it changes the peak that finish() measures. `peak`
// is what sets the clips' levels relative to each other.
Clip clip(std::string name, std::string description, Buffer b, float peak, bool loop = false) {
    if (!loop) blockDc(b);  // a filter would put a seam in a loop (they have no offset anyway)
    return {std::move(name), std::move(description), loop, finish(std::move(b), peak)};
}

}  // namespace

// Builds the clips one after another in a fixed order. The gunshots, footsteps and voices each
// take a different seed, so variants do not share the same noise.
std::vector<Clip> makeAllClips() {
    std::vector<Clip> clips;
    clips.push_back(clip("ui_click", "button press", uiClick(), 0.5f));

    clips.push_back(clip(
        "rifle_shot", "assault rifle shot",
        gunshot({0.45, 0.008, 0.05, 3500, 0.12, 900, 0.5, 140, 55, 0.05, 0, 0, 3.0f, 11}), 0.95f));
    // The one shot with an echo: 0.19 s later at 0.35 of the level. The clip lasts 1.1 s to leave
    // room for it.
    clips.push_back(
        clip("sniper_shot", "sniper rifle shot with a long echo",
             gunshot({1.1, 0.012, 0.07, 3000, 0.3, 700, 0.7, 110, 40, 0.08, 0.19, 0.35, 3.5f, 12}),
             0.95f));
    clips.push_back(clip(
        "pistol_shot", "pistol shot",
        gunshot({0.3, 0.005, 0.03, 4500, 0.07, 1200, 0.35, 200, 85, 0.03, 0, 0, 2.5f, 13}), 0.9f));
    // At 0.09 s the tail has to be very short, so its time constant is 0.03 against 0.12 for the
    // rifle.
    clips.push_back(clip(
        "minigun_shot", "one minigun round, short enough to repeat fast",
        gunshot({0.09, 0.004, 0.015, 4000, 0.03, 1500, 0.3, 170, 70, 0.02, 0, 0, 2.5f, 14}), 0.8f));
    clips.push_back(clip("reload", "magazine out, magazine in, bolt", reload(), 0.8f));
    clips.push_back(clip("empty_click", "trigger on an empty weapon", emptyClick(), 0.6f));

    // The four steps differ in seed, thud pitch (75 to 90 Hz) and grit, so that playing them in
    // turn does not sound mechanical.
    clips.push_back(clip("footstep_1", "footstep", footstep(21, 80, 0.35), 0.7f));
    clips.push_back(clip("footstep_2", "footstep", footstep(22, 90, 0.25), 0.7f));
    clips.push_back(clip("footstep_3", "footstep", footstep(23, 75, 0.45), 0.7f));
    clips.push_back(clip("footstep_4", "footstep", footstep(24, 85, 0.3), 0.7f));

    clips.push_back(
        clip("grenade_explosion", "grenade explosion with falling debris", explosion(), 0.97f));
    clips.push_back(clip("impact", "bullet hitting a surface", impact(), 0.75f));

    // Breath 0.35 and jitter 0.004 make the grunts rough; the orders below use 0.06 and 0.001 for
    // a clear, steady voice.
    clips.push_back(clip("hurt_1", "pained grunt",
                         speak(31, 0.4, {{0.0, 0.32, 175, 100, kUh, kU, 1.0}}, 0.35, 0.004),
                         0.85f));
    clips.push_back(clip(
        "hurt_2", "short pained grunt",
        speak(32, 0.3, {{0.0, 0.12, 190, 160, kA, kUh, 1.0}, {0.14, 0.14, 160, 110, kUh, kU, 0.7}},
              0.35, 0.004),
        0.85f));

    clips.push_back(
        clip("voice_stay_1", "order: stay (falling two syllables)",
             speak(41, 0.55, {{0.0, 0.2, 150, 140, kO, kO}, {0.24, 0.26, 140, 105, kE, kE}}, 0.06,
                   0.001),
             0.8f));
    clips.push_back(
        clip("voice_stay_2", "order: stay (variant)",
             speak(42, 0.5, {{0.0, 0.18, 135, 125, kE, kI}, {0.21, 0.26, 130, 95, kA, kUh}}, 0.06,
                   0.001),
             0.8f));
    clips.push_back(clip("voice_follow_1", "order: follow (rising then falling)",
                         speak(43, 0.65,
                               {{0.0, 0.18, 130, 150, kO, kO},
                                {0.2, 0.14, 155, 160, kO, kU},
                                {0.36, 0.26, 150, 115, kU, kO}},
                               0.06, 0.001),
                         0.8f));
    clips.push_back(
        clip("voice_follow_2", "order: follow (variant)",
             speak(44, 0.55, {{0.0, 0.2, 140, 165, kA, kE}, {0.24, 0.27, 160, 120, kE, kO}}, 0.06,
                   0.001),
             0.8f));
    clips.push_back(
        clip("voice_move_1", "order: move to a point (quick)",
             speak(45, 0.45, {{0.0, 0.15, 145, 155, kU, kU}, {0.17, 0.24, 150, 110, kA, kA}}, 0.06,
                   0.001),
             0.8f));
    clips.push_back(clip("voice_move_2", "order: move to a point (variant)",
                         speak(46, 0.5,
                               {{0.0, 0.14, 160, 160, kI, kE},
                                {0.16, 0.12, 150, 150, kO, kO},
                                {0.3, 0.18, 140, 100, kA, kUh}},
                               0.06, 0.001),
                         0.8f));
    // After the opening syllable come four bursts about 0.14 s apart, each quieter and lower than
    // the one before, which reads as laughter.
    clips.push_back(clip("voice_joke_1", "joke: chuckle",
                         speak(51, 0.8,
                               {{0.0, 0.2, 170, 180, kE, kA},
                                {0.26, 0.09, 200, 190, kA, kA, 0.9},
                                {0.4, 0.09, 190, 180, kA, kA, 0.8},
                                {0.54, 0.09, 180, 165, kA, kA, 0.7},
                                {0.67, 0.1, 170, 150, kA, kUh, 0.6}},
                               0.25, 0.002),
                         0.8f));
    clips.push_back(clip("voice_joke_2", "joke: punch line and laugh",
                         speak(52, 0.85,
                               {{0.0, 0.14, 140, 150, kO, kE},
                                {0.16, 0.12, 160, 175, kI, kI},
                                {0.3, 0.16, 170, 120, kA, kO},
                                {0.55, 0.08, 210, 200, kA, kA, 0.8},
                                {0.67, 0.08, 200, 180, kA, kA, 0.7}},
                               0.2, 0.002),
                         0.8f));
    // The lowest pitches of the voices, 85 to 120 Hz, with strong jitter for the roughness.
    clips.push_back(clip("voice_taunt_1", "taunt: low and rough",
                         speak(61, 0.6,
                               {{0.0, 0.16, 115, 120, kA, kA},
                                {0.18, 0.14, 120, 105, kO, kE},
                                {0.34, 0.22, 110, 85, kA, kUh}},
                               0.3, 0.006),
                         0.9f));
    clips.push_back(clip(
        "voice_taunt_2", "taunt: jeering",
        speak(62, 0.6, {{0.0, 0.22, 140, 190, kE, kE}, {0.26, 0.3, 185, 120, kE, kA}}, 0.25, 0.005),
        0.9f));
    clips.push_back(
        clip("voice_taunt_3", "taunt: barked",
             speak(63, 0.45, {{0.0, 0.12, 125, 130, kO, kA}, {0.15, 0.26, 135, 95, kA, kO}}, 0.35,
                   0.007),
             0.9f));
    // The pitch climbs from 190 to 235 Hz over a single syllable, which gives the urgency of a
    // shout.
    clips.push_back(clip("voice_alert_1", "alert: shout on spotting the enemy",
                         speak(71, 0.4, {{0.0, 0.3, 190, 235, kE, kI, 1.0}}, 0.2, 0.003), 0.9f));
    clips.push_back(
        clip("voice_alert_2", "alert: two-syllable call",
             speak(72, 0.45, {{0.0, 0.13, 210, 220, kO, kO}, {0.15, 0.25, 230, 180, kA, kE}}, 0.2,
                   0.003),
             0.9f));

    clips.push_back(clip("pickup_chime", "item pick-up", pickupChime(), 0.6f));
    clips.push_back(clip("coin", "coins gained", coin(), 0.55f));
    clips.push_back(
        clip("mission_complete", "mission accomplished jingle", missionComplete(), 0.8f));
    clips.push_back(clip("mission_failed", "mission failed sting", missionFailed(), 0.8f));
    // Passing true marks the clip as a loop and also makes clip() skip blockDc().
    clips.push_back(clip("menu_music_loop", "menu music, 4 bars at 120 BPM, loops seamlessly",
                         menuMusicLoop(), 0.7f, true));
    clips.push_back(
        clip("ambient_loop", "wind and distant hum, loops seamlessly", ambientLoop(), 0.5f, true));
    return clips;
}

}  // namespace synth
