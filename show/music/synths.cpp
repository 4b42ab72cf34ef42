// The tonal instruments: the bass, the detuned-saw voice used for pads, stabs,
// leads and plucks, and a two-operator FM electric piano.
#include "music/dsp.h"
#include "music/instruments.h"

#include <algorithm>
#include <cmath>

namespace {

// Sizes the fixed arrays in renderSupersaw, which clamps the patch's voices to it: a patch asking
// for 12 plays 9.
constexpr int maxSaws = 9;

// The filter cutoff of a voice at note-relative sample i: patch cutoff with
// key tracking, the decaying envelope, and the track's automation.
struct CutoffControl {
    // base is in Hz: with keyTrack 1, pitch 72 doubles the patch cutoff and pitch 60 leaves it
    // alone. factor is the envelope's decay over one control step, so env falls to 1/e after
    // envDecay seconds; the floor of 0.001 avoids dividing by zero.
    double base, amount, factor, env = 1.0;
    const Lane* lane;
    int64_t start;
    CutoffControl(const Patch& p, const Note& note, const Lane& cutoffLane)
        : base(p.cutoff * std::exp2(p.keyTrack * (note.pitch - 60.0) / 12.0)),
          amount(p.envAmount * note.velocity),
          factor(std::exp(-double(controlStep) / (std::fmax(0.001, p.envDecay) * sampleRateHz))),
          lane(&cutoffLane),
          start(note.start) {}
    // Called once per control step.
    double next(int64_t i) {
        // The lane is read in song time, hence start + i, and scales the envelope's part as well
        // as the base. The decay comes afterwards, so the first call has the full amount.
        double hz = (base + amount * env) * lane->at(start + i);
        env *= factor;
        return hz;
    }
};

}  // namespace

int64_t envelopeLength(const Track& track, const Note& note) {
    return Envelope::lengthFor(note.gate, track.patch.release);
}

// Two saws pass the low-pass together; the sub sine joins after it, so a low cutoff does not thin
// the bottom. The result overwrites both channels with the same signal.
void renderBass(const Track& track, const Note& note, uint32_t seed, float* left, float* right,
                int64_t count) {
    const Patch& p = track.patch;
    const double step = midiHz(note.pitch) / sampleRateHz;
    const double detuned = step * centsRatio(p.detune);
    Envelope amp(p.attack, p.decay, p.sustain, p.release, note.gate);
    CutoffControl cutoff(p, note, track.cutoff);
    SawOsc saw, saw2;
    SineOsc sub;
    saw2.phase = double(seed % 1000u) / 1000.0;
    Svf filter;
    // Dividing by tanh(drive) keeps an input of 1 at 1: with drive 2, 0.5 becomes tanh(1) /
    // tanh(2), about 0.79.
    const double driveNorm = p.drive > 0 ? std::tanh(p.drive) : 1.0;
    for (int64_t i = 0; i < count; ++i) {
        if (i % controlStep == 0) filter.set(cutoff.next(i), p.resonance);
        double osc = saw.next(step) + 0.6 * saw2.next(detuned);
        filter.process(osc * 0.5);
        double x = filter.low + p.sub * sub.next(0.5 * step);
        if (p.drive > 0) x = std::tanh(p.drive * x) / driveNorm;
        float y = float(x * amp.next() * note.velocity);
        left[i] = y;
        right[i] = y;
    }
}

void renderSupersaw(const Track& track, const Note& note, uint32_t seed, float* left,
                    float* right, int64_t count) {
    const Patch& p = track.patch;
    const int n = std::clamp(p.voices, 1, maxSaws);
    const double baseStep = midiHz(note.pitch) / sampleRateHz;
    SawOsc saws[maxSaws];
    double ratio[maxSaws], gainL[maxSaws], gainR[maxSaws];
    Noise phases(seed);
    // Saws at scattered phases add roughly in power, so this keeps the loudness about even: 4 saws
    // get 0.5 each.
    const double norm = 1.0 / std::sqrt(double(n));
    for (int k = 0; k < n; ++k) {
        // Runs from -1 to 1 across the saws; a single one sits at 0, which avoids a division by
        // zero.
        double position = n > 1 ? double(k) / double(n - 1) * 2.0 - 1.0 : 0.0;
        // Detune grows towards the outer oscillators, as in the classic
        // seven-saw sound; the centre one stays in tune.
        double shaped = position * (0.55 + 0.45 * std::fabs(position));
        // Half the detune goes to each side: with 20 cents the outermost saws sit at -10 and +10,
        // and one at position 0.5 at about +3.9.
        ratio[k] = centsRatio(0.5 * p.detune * shaped);
        double pan = p.spread * position;
        // Maps pan to 0..pi/2 for constant-power gains; the sqrt(2) below makes a centred saw 1 in
        // both channels before norm.
        double angle = (pan + 1.0) * pi / 4.0;
        gainL[k] = std::cos(angle) * std::sqrt(2.0) * norm;
        gainR[k] = std::sin(angle) * std::sqrt(2.0) * norm;
        saws[k].phase = 0.5 * (phases.next() + 1.0);
    }
    PulseOsc pulse;
    Envelope amp(p.attack, p.decay, p.sustain, p.release, note.gate);
    CutoffControl cutoff(p, note, track.cutoff);
    Svf lowL, lowR, highL, highR;
    if (p.highpass > 0) {
        highL.set(p.highpass, 0.7);
        highR.set(p.highpass, 0.7);
    }
    const double vibratoStep = p.vibratoRate / sampleRateHz;
    const int64_t vibratoStart = secondsToSamples(p.vibratoDelay);
    const double vibratoRamp = 0.4 * sampleRateHz;
    double steps[maxSaws];
    double pulseStep = baseStep * 0.5;
    for (int64_t i = 0; i < count; ++i) {
        // This must run at i = 0: steps holds no values and the low-passes no cutoff until then.
        if (i % controlStep == 0) {
            double hz = cutoff.next(i);
            lowL.set(hz, p.resonance);
            lowR.set(hz, p.resonance);
            double bend = 1.0;
            if (p.vibrato > 0 && i > vibratoStart) {
                // The vibrato fades in over 0.4 s: with a delay of 0.25 s it reaches half depth at
                // 0.45 s.
                double depth = std::fmin(1.0, double(i - vibratoStart) / vibratoRamp);
                double lfo = std::sin(twoPi * vibratoStep * double(i - vibratoStart));
                bend = centsRatio(p.vibrato * depth * lfo);
            }
            for (int k = 0; k < n; ++k) steps[k] = baseStep * ratio[k] * bend;
            pulseStep = baseStep * 0.5 * bend;
        }
        double l = 0.0, r = 0.0;
        for (int k = 0; k < n; ++k) {
            double s = saws[k].next(steps[k]);
            l += s * gainL[k];
            r += s * gainR[k];
        }
        if (p.pulse > 0) {
            double q = p.pulse * pulse.next(pulseStep, 0.5);
            l += q;
            r += q;
        }
        lowL.process(l);
        lowR.process(r);
        l = lowL.low;
        r = lowR.low;
        if (p.highpass > 0) {
            highL.process(l);
            highR.process(r);
            l = highL.high;
            r = highR.high;
        }
        double a = amp.next() * note.velocity * 0.5;
        left[i] = float(l * a);
        right[i] = float(r * a);
    }
}

int64_t keysLength(const Track& track, const Note& note) { return envelopeLength(track, note); }

// Each channel is a sine whose phase is modulated by another at the same frequency. The modulation
// decays, so a note starts bright and mellows. The patch's filter fields and the track's cutoff
// lane have no effect here.
void renderKeys(const Track& track, const Note& note, uint32_t seed, float* left, float* right,
                int64_t count) {
    const Patch& p = track.patch;
    const double f = midiHz(note.pitch);
    // Left and right are slightly detuned pairs: a gentle chorus.
    const double stepL = f * centsRatio(-p.detune * 0.5) / sampleRateHz;
    const double stepR = f * centsRatio(p.detune * 0.5) / sampleRateHz;
    const double bellStep = 4.0 * f / sampleRateHz;
    SineOsc carrierL, carrierR, modL, modR, bell;
    modR.phase = double(seed % 997u) / 997.0;
    Envelope amp(p.attack, p.decay, p.sustain, p.release, note.gate);
    const double indexFactor = std::exp(-1.0 / (0.35 * sampleRateHz));
    const double bellFactor = std::exp(-1.0 / (0.06 * sampleRateHz));
    // Harder notes are brighter as well as louder: the default 1.8 drops to 1.35 at velocity 0.5.
    double index = (p.tone > 0 ? p.tone : 1.8) * (0.5 + 0.5 * note.velocity);
    double bellLevel = 0.12;
    for (int64_t i = 0; i < count; ++i) {
        // The 0.25 keeps a little modulation once index has died away.
        double phaseModL = (index + 0.25) * modL.next(stepL);
        double phaseModR = (index + 0.25) * modR.next(stepR);
        index *= indexFactor;
        // The carrier's phase is read directly because the modulation is added inside the sine;
        // the next calls below only advance it.
        double cl = std::sin(twoPi * carrierL.phase + phaseModL);
        double cr = std::sin(twoPi * carrierR.phase + phaseModR);
        carrierL.next(stepL);
        carrierR.next(stepR);
        double b = bellLevel * bell.next(bellStep);
        bellLevel *= bellFactor;
        double a = amp.next() * note.velocity * 0.5;
        left[i] = float((cl + b) * a);
        right[i] = float((cr + b) * a);
    }
}
