' plain.bi has no guard: it is read every time
