;;; etags_lookup.el --- looks names up in a TAGS file as M-. does  -*- lexical-binding: t -*-
;; emacs --batch -Q -l etags_lookup.el TAGS NAME...: for each NAME, the
;; places its definitions are found (through the etags back end of xref,
;; which visits the file and goes to the tag's line), one line each:
;; "NAME FILE LINE TEXT", with FILE relative to the TAGS file's directory.
(require 'etags)
(require 'xref)

(let* ((tags (expand-file-name (pop command-line-args-left)))
       (directory (file-name-directory tags))
       (lines '()))
  (visit-tags-table tags)
  (dolist (name command-line-args-left)
    (let ((found (xref-backend-definitions 'etags name)))
      (if (null found)
          (push (format "%s not-found" name) lines)
        (dolist (item found)
          (let ((marker (xref-location-marker (xref-item-location item))))
            (with-current-buffer (marker-buffer marker)
              (save-excursion
                (goto-char marker)
                (push (format "%s %s %d %s" name
                              (file-relative-name (buffer-file-name) directory)
                              (line-number-at-pos)
                              (buffer-substring-no-properties
                               (line-beginning-position) (line-end-position)))
                      lines))))))))
  (setq command-line-args-left nil)
  (princ (mapconcat #'identity (nreverse lines) "\n"))
  (princ "\n"))
