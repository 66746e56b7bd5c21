'$INCLUDEONCE: read once however often it is included
CONST Version = 3
