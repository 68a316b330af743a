/*
 * Turns the dialog's typed entries into checked parameters and hands them to one of five stream
 * network derivation procedures. The run procedure tests the entries in a fixed order and returns
 * at the first refusal, before the callback, the status text or any derivation. Only accepted
 * entries are packed into NetworkParameters for deriveNetwork, whose switch picks the procedure
 * and passes it the fields it takes. The output path travels by reference through both steps and
 * goes back into the options once the image is written.
 */
#include "hydrology/run_derive_network.h"

#include <cmath>
#include <filesystem>

#include "host/host.h"
#include "hydrology/stream_network_derivation.h"
#include "raster/file_tests.h"
#include "raster/image_names.h"
#include "raster/number_text.h"
#include "raster/tool_input.h"

namespace kuv {

namespace fs = std::filesystem;

namespace {

// A number box's value: the whole text a number, finite in single precision.
std::optional<float> singleOf(const std::string& text) {
    const std::optional<double> v = parseNumber(text);
    if (!v) return std::nullopt;
    const float f = static_cast<float>(*v);
    // The test is made on the narrowed value: "1e39" is finite in double precision but not in
    // single, so it gives no value here.
    if (!std::isfinite(f)) return std::nullopt;
    return f;
}

bool empty(const std::string& box) {
    return trimmed(box).empty();
}

}  // namespace

const char* methodWord(NetworkMethod method) {
    switch (method) {
        case NetworkMethod::OandM:
            return "OandM";
        case NetworkMethod::Montgomery:
            return "Montgomery";
        case NetworkMethod::PandD:
            return "PandD";
        case NetworkMethod::Douglas:
            return "Douglas";
        case NetworkMethod::JandR:
            return "JandR";
    }
    // The switch names every enumerator and has no default, so a compiler can warn when a method
    // is added without its word. Only a value outside the enumeration gets here.
    return "OandM";
}

std::optional<short> minLengthOf(const std::string& text) {
    const std::optional<float> v = singleOf(text);
    if (!v) return std::nullopt;
    // Rounding comes before the range test, so the cast to short below cannot overflow. "4.5"
    // gives 4 and "5.5" gives 6; "32767.4" is accepted as 32767, while "32767.5" rounds to 32768
    // and is refused.
    const double rounded = roundHalfEven(static_cast<double>(*v));
    if (rounded < -32768.0 || rounded > 32767.0) return std::nullopt;
    return static_cast<short>(rounded);
}

bool deriveNetwork(NetworkMethod method, const fs::path& dem, const NetworkParameters& p,
                   fs::path& output) {
    switch (method) {
        case NetworkMethod::PandD:
            return deriveNetPandD(dem, output);
        case NetworkMethod::Douglas:
            return deriveNetDouglas(dem, output);
        case NetworkMethod::JandR:
            return deriveNetJandR(dem, output);
        case NetworkMethod::Montgomery:
            return deriveNetMontgomery(dem, p.sca, p.slope, output, p.conversionFactor, p.threshold,
                                       p.alpha, p.minLength, p.scaIsLn);
        case NetworkMethod::OandM:
            return deriveNetOandM(dem, p.sca, output, p.conversionFactor, p.threshold, p.minLength,
                                  p.scaIsLn);
    }
    // Only a value outside the enumeration gets here; runDeriveNetwork would report it like a
    // procedure that failed.
    return false;
}

bool runDeriveNetwork(DeriveNetworkOptions& options, const std::function<void()>& onAccepted) {
    Host& h = host();
    const NetworkMethod method = options.method;
    // Only these two methods read the SCA image and the minimum length. For the other three the
    // checks end with the DEM, so text left in the unused boxes cannot stop a run.
    const bool thresholdMethod =
        method == NetworkMethod::OandM || method == NetworkMethod::Montgomery;

    if (empty(options.outputName) || empty(options.demName))
        return refuse(kTitleErrorLowerHas, "It is necessary to enter a DEM or output name.");
    // Not const, because the derivation takes it by reference; the value it holds afterwards is
    // the one stored in outputName.
    fs::path output = resolveName(options.outputName);
    const fs::path dem = resolveName(options.demName);
    if (!fileExists(dem)) {
        showDemMissing();
        return false;
    }
    const float conversionFactor = static_cast<float>(options.unitFactor);

    fs::path sca, slope;
    short minLength = 0;
    // Two boxes feed one parameter: threshold comes from threshold2 for Montgomery, scaThreshold
    // from the threshold box for OandM. They are merged when NetworkParameters is filled.
    float threshold = 0.0f, alpha = 0.0f, scaThreshold = 0.0f;
    if (thresholdMethod) {
        if (empty(options.scaName))
            return refuse(kTitleErrorLowerHas, "It is necessary to enter an SCA image name.");
        sca = resolveName(options.scaName);
        if (!fileExists(sca)) return refuse(kTitleError, "SCA file does not exist.");
        // Blank is tested ahead of parsing so that an empty box gets its own message and not the
        // one about the range.
        if (empty(options.minLength))
            return refuse(kTitleErrorLowerHas, "Minimum stream length not specified.");
        const std::optional<short> len = minLengthOf(options.minLength);
        if (!len)
            return refuse(kTitleErrorLowerHas,
                          "The minimum stream length must be a number from -32768 to 32767.");
        minLength = *len;
    }
    if (method == NetworkMethod::Montgomery) {
        if (empty(options.slopeName))
            return refuse(kTitleErrorLowerHas, "It is necessary to enter a Slope image name.");
        slope = resolveName(options.slopeName);
        if (!fileExists(slope)) return refuse(kTitleError, "Slope file does not exist.");
        if (empty(options.alpha) || empty(options.threshold2))
            return refuse(kTitleErrorLowerHas, "Alpha or threshold not specified.");
        // Both boxes are parsed before either is judged, since one message covers the two.
        const std::optional<float> t = singleOf(options.threshold2);
        const std::optional<float> a = singleOf(options.alpha);
        if (!t || !a) return refuse(kTitleErrorLowerHas, "Alpha and threshold must be numbers.");
        threshold = *t;
        alpha = *a;
    }
    if (method == NetworkMethod::OandM) {
        if (empty(options.threshold))
            return refuse(kTitleErrorLowerHas, "Threshold not specified.");
        const std::optional<float> t = singleOf(options.threshold);
        if (!t) return refuse(kTitleErrorLowerHas, "The threshold must be a number.");
        scaThreshold = *t;
    }

    // Every refusal of an entry returns above this point, so the callback runs only for accepted
    // entries. It is optional, and calling an empty std::function would throw, hence the test.
    if (onAccepted) onAccepted();
    h.setStatus("Running: Derive stream network (pre-processing)");
    NetworkParameters parameters;
    parameters.sca = sca;
    parameters.slope = slope;
    parameters.conversionFactor = conversionFactor;
    // For PandD, Douglas and JandR the threshold, alpha and minimum length stay 0 and
    // deriveNetwork does not pass them on.
    parameters.threshold = method == NetworkMethod::OandM ? scaThreshold : threshold;
    parameters.alpha = alpha;
    parameters.minLength = minLength;
    parameters.scaIsLn = options.scaIsLn;
    const bool written = deriveNetwork(method, dem, parameters, output);
    // On failure outputName keeps the text as typed; it is replaced by the path only after a
    // successful write.
    if (!written) {
        h.message(MessageIcon::None, "", kSubProgramFailed);
        h.clearStatus();
        return false;
    }
    options.outputName = output.string();
    return true;
}

}  // namespace kuv
