#!/usr/bin/env python3
"""Makes every generated asset: the palettes, the splash picture, the
window icon, the sample DEM and the toolbar pictures (in assets/).

Run from anywhere: python3 scripts/assets/make_all.py
"""

import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import make_icon  # noqa: E402
import make_palettes  # noqa: E402
import make_sample_dem  # noqa: E402
import make_splash  # noqa: E402
import make_toolbar  # noqa: E402

if __name__ == "__main__":
    make_palettes.main()
    make_splash.main()
    make_icon.main()
    make_sample_dem.main()
    make_toolbar.main()
