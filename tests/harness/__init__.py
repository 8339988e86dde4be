"""What the end-to-end tests share: the programs and paths they use (config), network namespaces
(netns, network), a virtual X screen with a tray host and a window manager's parts (desktop,
xdisplay, xwindows, tray), the program as a user starts it (program), keys an X client records
(keys), a headless Wayland session (wayland), a browser for the phone page (browser), QR codes,
text bands and pictures read off screenshots, polling with deadlines and the processes a test
starts (processes).

The runners put tests/ on the module path, so a test says `from harness import config` or
`from harness.polling import wait_until`.
"""
