"""QR codes on the screen, read as a phone's camera reads them (zbarimg, Debian's zbar-tools)."""

import subprocess


def decode_qr_codes(path):
    """Every QR code zbarimg finds in an image, as text."""
    result = subprocess.run(["zbarimg", "--quiet", "--raw", "-Sdisable", "-Sqrcode.enable", path],
                            capture_output=True, text=True)
    return result.stdout.split()
