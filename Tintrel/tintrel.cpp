// White-balance correction library: the Tintrel export comes with the correction work.
