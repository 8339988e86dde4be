"""What the tests of the single-instance guard share."""

# Holds the program's abstract socket name in the namespace it runs in and prints its pid; it
# ends when its standard input closes.
SQUATTER = """
import os, socket, sys
holder = socket.socket(socket.AF_UNIX)
holder.bind(b"\\0VezoruRovorirReceiver")
holder.listen()
print(os.getpid(), flush=True)
sys.stdin.read()
"""
