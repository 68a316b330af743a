/*
 * Passes one callback to the register function of each area, through which the area can enter a
 * dialog class name together with a factory that returns a QWidget. It has to run before the
 * toolbar is built, because the toolbar works out in its constructor which buttons are enabled,
 * and looks again only when refreshAvailability is called.
 */
#include "shell/tool_dialogs.h"

#include "analysis/register_analysis_dialogs.h"
#include "calculator/register_calculator_dialogs.h"
#include "conditioning/register_conditioning_dialogs.h"
#include "depressions/register_depressions_dialogs.h"
#include "display/register_display_dialogs.h"
#include "georeferencing/register_georeferencing_dialogs.h"
#include "hydrology/register_hydrology_dialogs.h"
#include "io/register_io_dialogs.h"
#include "shell/tool_opener.h"
#include "terrain/register_terrain_dialogs.h"
#include "vector/register_vector_dialogs.h"

namespace kuv::gui {

// One line per area's dialogs, e.g.
//     registerConditioningDialogs(registerDialog);
// A menu item or toolbar button whose class is not registered is disabled.
void registerToolDialogs() {
    // Captures nothing, so the one object can be handed to each call below and may be copied or
    // kept after this function returns.
    const auto registrar = [](const std::string& dialogClass, std::function<QWidget*()> factory) {
        registerDialog(dialogClass, std::move(factory));
    };
    registerConditioningDialogs(registrar);
    registerHydrologyDialogs(registrar);
    registerTerrainDialogs(registrar);
    registerCalculatorDialogs(registrar);
    registerVectorDialogs(registrar);
    registerDisplayDialogs(registrar);
    registerAnalysisDialogs(registrar);
    registerDepressionsDialogs(registrar);
    registerGeoreferencingDialogs(registrar);
    registerIODialogs(registrar);
}

}  // namespace kuv::gui
