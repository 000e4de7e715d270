"""python3 -m tarnel FILE -o out.wav"""

import sys

from .cli import main

sys.exit(main())
