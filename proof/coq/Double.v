(* SPDX-License-Identifier: BSL-1.0 *)
(* A double and its rounding, in any of the four modes: Flocq's format
   with subnormals (FLT, emin = -1074, 53 bits), a rounding that is any
   valid one (monotonic, exact on doubles), which covers nearest, up, down
   and toward zero alike. Overflow is left out of the model: Range.v shows
   that no double result of the fast path comes near it. *)
From Coq Require Import Reals.
From Flocq Require Import Core.

Definition emin : Z := -1074.
Definition prec : Z := 53.
Notation fexp := (FLT_exp emin prec).
Definition double (x : R) := generic_format radix2 fexp x.

(* The fast path's range, 2^lowest <= |v| < 2^highest (kLowest, and
   kHighest + 1, in src/fast/fast.h; proof/check.sh checks that they agree). *)
Definition lowest : Z := -64.
Definition highest : Z := 64.

Section Rounding.
Variable rnd : R -> Z.
Context { valid_rnd : Valid_rnd rnd }.
Definition rd (x : R) := round radix2 fexp rnd x.
End Rounding.

#[export] Instance prec_gt_0 : Prec_gt_0 prec.
Proof. unfold Prec_gt_0, prec; reflexivity. Qed.
