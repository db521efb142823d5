/* block */ a // line
b /* open