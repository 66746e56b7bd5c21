CALL Part
