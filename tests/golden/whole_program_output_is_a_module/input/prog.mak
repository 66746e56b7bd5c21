MAIN.BAS
Part.Bas
