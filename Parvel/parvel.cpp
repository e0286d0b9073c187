// Backlight-correction library: the FB_PV export comes with the correction work.
