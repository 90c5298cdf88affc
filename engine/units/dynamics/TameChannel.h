#pragma once

#include "units/dsp/StftProcessor.h"

#include <memory>
#include <vector>

namespace tarvex
{
// One channel of "Tame": a short-time transform (hop N/4) whose frames are searched for narrow
// peaks. The log-magnitude spectrum is liftered twice through its real cepstrum: a fine envelope
// (8q quefrency bins) that keeps the peaks and a coarse one (q bins) that does not. A bin whose
// fine envelope stands at least the threshold above the coarse one gets a target gain of
// min(excess x k, 12) dB, k from the reduction; the gains follow their targets over frames and are
// smoothed across frequency before they scale the spectrum that is resynthesised.
//
// With a side-chain the detection transform analyses the side-chain and a second transform carries
// the main input, which the gains are applied to.
class TameChannel
{
public:
    // Builder side. A new N makes new transforms (two with a side-chain) and grows the arrays;
    // the same N only resets them. Either way the gains restart at 0 dB.
    void configure (double rate, int fftSize, bool sideChain);

    // Resets the transforms that exist, clears gains and magnitudes; the next frame sets the gains
    // directly.
    void reset() noexcept;

    // Per block: lifter cutoffs, the processed range and the smoothing across bins.
    void update (float resolution, float smoothing, float startFrequency, bool invert) noexcept;

    // Feeds one main and one side-chain sample (ignored without a side-chain) and returns the wet
    // sample, N samples late; frameReady tells that a frame is ready for processFrame.
    float process (float main, float sideChain, bool& frameReady) noexcept;

    // The frame procedure, with the speed s, the reduction r and the threshold t in dB.
    void processFrame (float speed, float reduction, float threshold) noexcept;

    // k of the target gain: -r^2 for r >= 0 (attenuating peaks), r^2 / 2 below (emphasising them).
    static float gainLaw (float reduction) noexcept;

    // The target gain in dB of a bin whose fine envelope stands `excess` dB above the coarse one;
    // below the threshold, or for an excess that is not a number, 0.
    static float targetGainDb (float excess, float k, float threshold) noexcept;

    bool isConfigured() const noexcept { return stft != nullptr; }
    bool hasSideChainTransform() const noexcept { return audioStft != nullptr; }
    int getFftSize() const noexcept { return fftSize; }
    int getHalfSize() const noexcept { return halfSize; }
    float getBinWidth() const noexcept { return binWidth; }
    int getStartBin() const noexcept { return startBin; }
    int getFullBin() const noexcept { return fullBin; }
    int getCoarseLifter() const noexcept { return coarseLifter; }
    int getFineLifter() const noexcept { return fineLifter; }
    float getFrequencySmoothing() const noexcept { return freqSmoothing; }

    // The main input's magnitudes, the per-bin gains in dB and the final linear factors of the
    // last frame, halfSize values each.
    const float* getMagnitudes() const noexcept { return magnitudes.data(); }
    const float* getGainDb() const noexcept { return gainDb.data(); }
    const float* getFactors() const noexcept { return gainCurve.data(); }

    // The fine and coarse envelopes (dB in the real parts) of the last frame's detection spectrum.
    const float* getFineEnvelope() const noexcept { return stft->getSpectrum (1); }
    const float* getCoarseEnvelope() const noexcept { return stft->getSpectrum (2); }

private:
    void computeEnvelopes (const float* detection, const float* main) noexcept;
    void updateGains (float timeCoefficient, float k, float threshold) noexcept;
    void smoothAcrossFrequency() noexcept;
    void applyFactors (float* main, float reduction) noexcept;

    double sampleRate = 0.0;
    float binWidth = 0.0f;
    int startBin = 0, fullBin = 0, rampBins = 0;
    int fftSize = 0, halfSize = 0;
    int coarseLifter = 0, fineLifter = 0;
    float freqSmoothing = 1.0f;
    float invHalf = 0.0f;
    bool invert = false;

    std::unique_ptr<StftProcessor> stft;      // detection; three spectra
    std::unique_ptr<StftProcessor> audioStft; // the main input, with a side-chain only

    std::vector<float> gainDb;    // per bin, dB, smoothed over frames
    std::vector<float> gainCurve; // smoothed across bins in dB, then the final factors
    std::vector<float> magnitudes;
    bool firstFrame = true;
};
} // namespace tarvex
