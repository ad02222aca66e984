#pragma once

namespace quarbell
{

// A first-order high-pass at 5 Hz, y[n] = x[n] - x[n-1] + a y[n-1]: removes
// the offset that the asymmetric tube curves leave in the signal, which would
// otherwise step at every chord change. The state is held in double so that
// the pole this close to 1 keeps its place; the output is stored as float.
class DcBlocker
{
public:
    static constexpr double cornerHz = 5.0;

    void prepare (double sampleRate, int maxBlockSize) noexcept;

    void reset () noexcept;

    // In place; any block length.
    void process (float* samples, int numSamples) noexcept;

    double pole () const noexcept { return a; }

private:
    double a = 0.0;
    double previousInput = 0.0;
    double previousOutput = 0.0;
};

} // namespace quarbell
