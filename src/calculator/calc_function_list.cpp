/*
 * Keeps the catalogue of calculator functions: for every function a title, a call template with
 * empty argument places, a number and a help text. The help texts are put together by small
 * helpers from string constants that several entries share, and the finished table is built once,
 * on the first request for it. A lookup by title goes through that same table and hands back a
 * copy of the entry. Nothing here evaluates an expression; the templates and help are plain text,
 * so a change to a function's arguments has to be carried into its template, number, syntax line
 * and examples by hand.
 */
#include "calculator/calc_function_list.h"

namespace kuv {

namespace {

// This string and the constants below are constructed at program start, in the order written. The
// table copies their contents when it is first built, so the first call of calcFunctions must not
// come from the initialiser of a global in another source file, which could run before these
// exist.
const std::string kBreak = "\r\n";
// Ends in a space because more text always follows it on the same line: kF in the curvature,
// Aspect and Shaded Relief help, and a sentence of its own in the Slope help. Several other texts
// spell the same sentence out, kS among them, so a new wording here does not reach them.
const std::string kU =
    "conversionFactor is a multiplier used to convert the elevation values of the DEM to "
    "meters. ";
// Stops in mid-sentence, so whoever uses it must append the rest, and + adds no space of its own.
// Its users append "factor is 0.305.", the multiplier from feet to meters: an elevation of 100
// feet becomes 30.5 meters.
const std::string kF =
    "If the DEM is already in meters the conersionFactor is 1. If the DEM is stored in feet, "
    "the conversion";
// Shared by the entries whose second argument is textOutput: Area, Neighbour with longest shared
// boundary, and Perimeter. It is a complete line, so they pass it to lines as a part of its own.
const std::string kT = "The textOutput operator can be set to either true or false.";
// Explains the arguments that streamStatement lists, for the three stream functions that take
// optStats. The Stream Link Index Number entry has no optStats and carries its own wording, so a
// change to the streams arguments has to be made in both places.
const std::string kS =
    "conversionFactor is a multiplier used to convert the elevation values of the DEM to "
    "meters. The streams file is the name of the streams image and streamValue, the value "
    "assigned to streams in that image. optStats is a boolean value (true or false) that "
    "indeicates whether network statistics should be output.";

// One unbroken line of help for the FLOWLENGTH entry. The last two arguments matter only when
// useMask is true, which is why that entry gives two examples: five arguments with a mask, and
// three when useMask is false.
const std::string kFlowLength =
    "DEM is the DEM file name and conversionFactor is a multiplier used to convert the "
    "elevation values of the DEM to meters. useMask is a boolean (true or false) value that "
    "indicates whether a mask (e.g. basins or streams) is used, mask file is an optional "
    "parameter giving the name of the mask file when useMask is true, and backgroundValue is "
    "an optional parameter, used when useMask is true, that gives the background value of the "
    "mask. Flowpath lengths will terminate where the backgroundValue is encountered.";

// One unbroken line of help for the EXTRACTSTATS entry. The percentile comes last, after the
// background value: in the entry's example ending "percentile,false,0,50" the background is 0 and
// the percentile 50. The other example leaves it out, as its statType is average.
const std::string kStatistics =
    "The data image is the name of the data file and the feature definition image is the name "
    "of the grouping file. statType can be one of the following: average, minimum, maximum, "
    "range, SD, total, percentile, diversity, and dominant. txtOutput is a boolean (true or "
    "false) value that indicates whether a text file is output in addition to the image file; "
    "the text file takes the same output name. backgroundValue is the value that is not "
    "processed; if no background value is needed, give a value that is known not to occur in "
    "the grouping image, such as a negative value. Negative backgroundValues should be "
    "contained within brackets, e.g. (-9999). percentile is an optional parameter used when "
    "statType is percentile. It may take any value between 0 and 100.";

// Lines joined by CR LF.
std::string lines(std::initializer_list<std::string> parts) {
    std::string text;
    // A flag, not a test for empty text, marks the first part, so an empty first part would still
    // be followed by a break. With no parts at all the result is an empty string.
    bool first = true;
    for (const std::string& p : parts) {
        // The break goes in front of every part but the first, so the text never ends in one:
        // three parts give two breaks. An empty part adds only its break, which shows as a blank
        // line; the Contrast Stretch and Derive Network entries pass "" to set their methods
        // apart.
        if (!first) text += kBreak;
        text += p;
        first = false;
    }
    return text;
}

// Builds the three-line help common to the plan, profile and tangential curvature entries. The
// keyword goes into both the syntax line and the example, so PLANCURV ends with "e.g.
// PLANCURV('DEM',1)". The call template in the table is written separately and must use the same
// keyword.
std::string curvature(const std::string& keyword) {
    return lines({"Syntax: " + keyword + "('image', conversionFactor)",
                  kU + kF + "factor is 0.305.", "e.g. " + keyword + "('DEM',1)"});
}

// Does for STREAMCLASS, STREAMMAG and STREAMORDER what curvature does for its three functions. All
// three must keep the same five arguments in the same order; one that departs from them needs its
// own help text.
std::string streamStatement(const std::string& keyword) {
    // In the example the arguments stand for a conversion factor of 1, an image named streams in
    // which stream cells hold 1, and network statistics switched on.
    return lines(
        {"Syntax: " + keyword + "('DEM', conversionFactor, 'streams file', streamValue, optStats)",
         kS, "e.g. " + keyword + "('DEM',1,'streams',1,true)"});
}

}  // namespace

// Builds the table on the first call and returns the same array on every later one. The language
// guarantees that the static is initialised only once, even when threads make the first call
// together, and as it is const they may then read it freely.
const std::array<CalcFunction, 29>& calcFunctions() {
    // The size must follow the entries: one too many does not compile, but one too few leaves a
    // default-made entry at the end without any error. In each entry the number is one more than
    // the commas in the template, so CONTAREA(,,,,,) with five commas has 6. Functions whose
    // argument count varies, such as RECLASS or STRETCH, have empty parentheses and 1. Within
    // lines, neighbouring literals with no comma between them merge into one line of help, so a
    // lost comma silently joins two lines.
    static const std::array<CalcFunction, 29> list = {{
        {"Area", "AREA(,)", 2,
         lines({"Syntax: AREA('image', textOutput)", kT, "e.g. AREA('patches',false)"})},
        {"Aspect", "ASPECT(,)", 2,
         lines({"Syntax: ASPECT('image', conversionFactor)", kU + kF + "factor is 0.305.",
                "e.g. ASPECT('DEM',1)"})},
        {"Clump", "CLUMP(,)", 2,
         lines({"Syntax: CLUMP('image', diagBool)",
                "diagBool is a flag to indicate whether diagonals are included and can be "
                "either true or false.",
                "e.g. CLUMP('Image',true)"})},
        {"Contributing Area", "CONTAREA(,,,,,)", 6,
         lines({"Syntax: CONTAREA('DEM', algorithm, outputType, conversionFactor, optMemory, "
                "Ln_Transformed)",
                "algorithm must be set to D8. outputType can be specific contributing area "
                "(SCA), upslope catchment area (UCA), or number of upslope elements (NUE). "
                "conversionFactor is a multiplier used to convert the elevation values of the "
                "DEM to meters."
                "The optMemory parameter is a boolean (true or false) value that indicates "
                "whether to optimise for large DEMs. Ln_transformed is a boolean (true or "
                "false) value to indicate whether or not the image should be Ln transformed.",
                "e.g. CONTAREA('DEM',D8,SCA,1,true,true)"})},
        {"Contrast Stretch", "STRETCH()", 1,
         lines({"Linear stretch without saturation",
                "STRETCH('image',linear,minStretchVal,maxStretchVal)",
                "image is the input file name, linear is the stretch method, minStretchVal is "
                "the desired minimum value, and maxStretchVal is the desired maximum value.",
                "e.g. STRETCH('coverage1',linear,0,255)", "", "Linear stretch with saturation",
                "STRETCH('image',linearSat,minStretchVal,maxStretchVal,satPercent,includeZeros)",
                "image is the input file name, linearSat is the stretch method, minStretchVal "
                "is the desired minimum value, maxStretchVal is the desired maximum value, "
                "satPercent is the saturation percent for the distribution tails, and "
                "includeZeros is a boolean value (true or false) to indicate whether zero "
                "values should be ignored during the stretch.",
                "e.g. STRETCH('coverage1',linearSat,0,255,5,false)", "", "Histogram equalization",
                "STRETCH('image',histo,minStretchVal,maxStretchVal)",
                "image is the input file name, histo is the stretch method, minStretchVal is "
                "the desired minimum value, and maxStretchVal is the desired maximum value.",
                "e.g. STRETCH('coverage1',histo,0,255)"})},
        {"Convert to z-scores", "ZSCORE()", 1,
         lines({"Syntax: ZSCORE('image')", "e.g. ZSCORE('image1')"})},
        {"Cross Tabulate", "CROSSTAB(,)", 2,
         lines({"Syntax: CROSSTAB('image1', 'image2')", "e.g. CROSSTAB('veg','geology')"})},
        {"Derive Network", "DERIVENET()", 1,
         lines({"Syntax varies with method for network extraction. See examples below.",
                "O'Callaghan and Mark method:",
                "DERIVENET('DEM', OandM, SCAFile, conversionFactor, SCA_threshold, minLength)",
                "SCAFile is the name of the specific contributing area image. conversionFactor "
                "is a multiplier used to convert the elevation values of the DEM to meters. "
                "SCA_Threshold is the SCA value above which cells belong to the channel "
                "network. minLength is the minimum length of stream segments.",
                "", "Montgomery method:",
                "DERIVENET('DEM', Montgomery, SCAFile, slopeFile, conversionFactor, threshold, "
                "alpha, minLength, Ln_transformed)",
                "Parameters are the same as for OandM method. slopeFile is the name of the "
                "slope image, alpha is the exponent value in the Montgomery threshold equation, "
                "and Ln_transformed is a boolean (true or false) value to indicate whether or "
                "not the SCA image has been Ln transformed.",
                "", "Peuker and Douglas method:", "DERIVENET('DEM', PandD)", "",
                "Douglas method:", "DERIVENET('DEM', Douglas)", "",
                "Johnston and Rosenfeld method:", "DERIVENET('DEM', JandR)"})},
        {"Downslope Flowpath Length", "FLOWLENGTH(,,,,)", 5,
         lines({"Syntax: FLOWLENGTH('DEM', conversionFactor, useMask, 'mask file', "
                "backgroundValue)",
                kFlowLength, "e.g. FLOWLENGTH('DEM',1,true,'streams',0)",
                "e.g. FLOWLENGTH('DEM',0.305,false)"})},
        {"Extract Descriptive Statistics", "EXTRACTSTATS()", 1,
         lines({"Syntax: EXTRACTSTATS('data image', 'feature definition image', statType, "
                "txtOuput, backgroundValue, percentile)",
                kStatistics, "e.g. EXTRACTSTATS('DEM','patches',average,true,(-9999))",
                "e.g. EXTRACTSTATS('DEM','patches',percentile,false,0,50)"})},
        {"Fill Depressions", "DEPFILL(,,)", 3,
         lines({"Syntax: DEPFILL('DEM', conversionFactor, fixFlats)",
                "conversionFactor is a multiplier used to convert the elevation values of the "
                "DEM to meters. If the DEM is already in meters, conersionFactor is 1. fixFlats "
                "is a boolean (true or false) value to indicate whether the flats should be "
                "removed during the depression filling operation.",
                "e.g. DEPFILL('DEM',0.305,true)"})},
        {"Filter", "FILTER(,,,)", 4,
         lines({"Syntax: FILTER('image', filterType, filterSize, filterShape)",
                "filterType is can be one of the following: mean, gaussian, modal, median, "
                "minimum, maximum, highpass, nonzero fraction, diversity, or percentile. "
                "filterSize is the dimension of one side of the filter (e.g. a 3x3 filter has "
                "a filterSize of 3). filterShape can be either square or circular"})},
        {"Generate Random Field", "RANDOM(,,,,)", 5,
         lines({"Syntax: RANDOM('base image', distribution type, value 1, value 2, SA)",
                "distribution type can be either uniform or normal",
                "If uniform, value 1 = min and value 2 = max."
                " If normal, value 1 = mean and value 2 = std. dev. "
                "SA is the degree of spatial autocorrelation with values ranging from -100 to "
                "100.",
                "e.g. RANDOM('Image',normal,10,1,75)"})},
        {"If-Then-Else", "IF(,,)", 3,
         lines({"Syntax: IF(condition, then, else)",
                "The condition can be any logical statement containing at least one image.",
                "'Then' and 'else' can be either images or numbers.",
                "e.g. IF('DEM'>250,'Depression Filled DEM',0)",
                "Statements can contain nested If-Then-Else statements.",
                "e.g. IF('veg'=12,IF('DEM'<>'Filled DEM',1,0),0)"})},
        {"Maximum Downward Slope (D8 Slope)", "SLOPED8()", 1,
         lines({"Syntax: SLOPED8('image')", "e.g. SLOPED8('DEM')"})},
        {"Neighbour with longest shared boundary", "NEIGHBOURPATCH(,)", 2,
         lines({"Syntax: NEIGHBOURPATCH('image', textOutput)", kT,
                "e.g. NEIGHBOURPATCH('patches',false)"})},
        {"Perimeter", "PERIMETER(,)", 2,
         lines({"Syntax: PERIMETER('image', textOutput)", kT, "e.g. PERIMETER('patches',false)"})},
        {"Plan Curvature", "PLANCURV(,)", 2, curvature("PLANCURV")},
        {"Profile Curvature", "PROFCURV(,)", 2, curvature("PROFCURV")},
        {"Reclass", "RECLASS()", 1,
         lines({"Syntax: RECLASS('image', value 1, from value 1, to value 2, value 2,...)",
                "e.g. RECLASS('Image',0,0,10,1,10,20,2,20,30,3,30,40,4,40,50,5,50,60)"})},
        {"Shaded Relief", "SHADEDRELIEF(,,)", 3,
         lines(
             {"Syntax: SHADEDRELIEF('image', conversionFactor, sunAngle)",
              kU + kF + "factor is 0.305. The sunAngle can be any numeric value between 1 and 90.",
              "e.g. SHADEDRELIEF('DEM',0.305,45)"})},
        {"Slope", "SLOPE(,,)", 3,
         lines({"Syntax: SLOPE('image', conversionFactor, outputUnits)",
                kU + "If the DEM is already in meters, conersionFactor is 1. outputUnits can be "
                     "either degrees or percent.",
                "e.g. SLOPE('DEM',1,degrees)"})},
        {"Spread", "SPREAD()", 1,
         lines({"Syntax: SPREAD('image', frictionImage)",
                "anisotropicBool is true when friction is desired and false when it is not. "
                "frictionImage is an optional parameter. When it is specified the SPREAD "
                "operation",
                "will be conducted with anisotropy. If frictionImage is unspecified the SPREAD "
                "operation",
                "will be conducted in isotropic form.", "e.g. SPREAD('seed image')",
                "e.g. SPREAD('seed image','slope image')"})},
        {"Stream Link Classification", "STREAMCLASS(,,,,)", 5, streamStatement("STREAMCLASS")},
        {"Stream Link Index Number", "LINKINDEX(,,,)", 4,
         lines({"Syntax: LINKINDEX('DEM', conversionFactor, 'stream file', streamValue)",
                "DEM is the DEM file name and conversionFactor is a multiplier used to convert "
                "the elevation values of the DEM to meters. stream file is the name of the "
                "stream file and streamValue indicates the value assigned to streams in the "
                "stream file.",
                "e.g. LINKINDEX('DEM',1,'streams',1)"})},
        {"Stream Magnitude", "STREAMMAG(,,,,)", 5, streamStatement("STREAMMAG")},
        {"Stream Order", "STREAMORDER(,,,,)", 5, streamStatement("STREAMORDER")},
        {"Tangential Curvature", "TANCURV(,)", 2, curvature("TANCURV")},
        {"Watershed", "WATERSHED(,,)", 3,
         lines({"Syntax: WATERSHED('DEM', conversionFactor, 'seedImage')",
                "DEM is the DEM file name and conversionFactor is a multiplier used to convert "
                "the elevation values of the DEM to meters. seedImage is the name of the seed "
                "image. Watersheds will be identified for any non-zero value in the seed image "
                "and they will be assigned their seed value.",
                "e.g. Watershed('DEM',1,'seed')"})},
    }};
    // The reference stays good until the program's statics are destroyed at exit, so a caller may
    // keep it, or pointers to entries, without copying the table.
    return list;
}

// Finds an entry by its title, not by the keyword in its template: "Plan Curvature" is found,
// "PLANCURV" is not. The match is exact, including case and spaces. The result is a copy with its
// own strings, so changing it leaves the table as it was.
std::optional<CalcFunction> calcFunction(const std::string& name) {
    // Goes through the entries in order and stops at the first match, so titles must stay unique
    // or a later duplicate could never be reached. The order of the table does not otherwise
    // affect the lookup.
    for (const CalcFunction& f : calcFunctions())
        if (name == f.name) return f;
    // An unknown title is an ordinary outcome, not an error: the caller gets an empty optional and
    // must test it before reading the entry.
    return std::nullopt;
}

}  // namespace kuv
