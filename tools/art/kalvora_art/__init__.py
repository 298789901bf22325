"""Kalvora's own pictures and sounds, drawn and synthesised from code."""
